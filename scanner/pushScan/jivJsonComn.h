#pragma once
// Little-endian readers and a JSON member lookup shared by the heartbeat and
// the push-registration record. Static only.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <rapidjson/document.h>

class jivJsonComn : public QObject
{
public:
    jivJsonComn();

    // Values starting at index; bytes at or beyond the end count as 0.
    static int getUint16(QByteArray& data, int index);
    static int getUint32(QByteArray& data, int index);

    // The first member named key (exact) whose value is a string, in document
    // order: its text, or def when that text is empty; def without one.
    static QString getJsonString(const rapidjson::Value& object, const QString& key, const QString& def);
};
