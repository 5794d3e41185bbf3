#pragma once

#include "jivmfpcomm_global.h"

#include <QByteArray>
#include <QString>
#include <rapidjson/document.h>

class JIVMFPCOMM_EXPORT JivUtil
{
public:
    // Little-endian readers; bytes outside the array read as 0.
    static quint32 GetUint32(QByteArray& data, int index);
    static quint16 GetUint16(QByteArray& data, int index);
    static quint8 GetUint8(QByteArray& data, int index);

    // First root member with this name and the right type, else the default.
    static int GetIntValue(const rapidjson::Document& doc, const QString& key, int defaultValue);
    static bool GetBoolValue(const rapidjson::Document& doc, const QString& key, bool defaultValue);
    static QString GetStringValue(const rapidjson::Document& doc, const QString& key, QString defaultValue);

    // Value at a "/"-separated key path as text; empty when absent or unparsable.
    static QString ParseJsonValue(const QString& json, const QString& keyPath);

    static QString GetApplicationDir();
    static QString GetCurDate();
    static QString GetCurTime();
    static QString GetGuid();
    static QString BoolToStr(bool value);
    static QString GetLocalAddress();
    // Blocking pause that keeps the calling thread's events flowing.
    static void SleepMs(int ms);
    static QByteArray HttpGet(const QString& address);
    static QString ParseHtml(QString& text, QString firstMark, QString secondMark, QString endMark, QString dropChars);
    // Appends "yyyy-MM-dd HH:mm:ss#text" to err.log in the application folder.
    static void LogInfo(QString text);
};

// Stand-alone arithmetic helper (32-bit wrap-around).
class JIVMFPCOMM_EXPORT JivMfpComm
{
public:
    JivMfpComm();
    int Sum(int a, int b);
    int Sub(int a, int b);
    int Multi(int a, int b);
};
