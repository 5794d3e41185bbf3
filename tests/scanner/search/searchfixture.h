#pragma once
// Shared pieces of the start-up search tests: the "shipped" configuration
// files beside the test program, a temporary location of its own, and a
// recorder of the prompts the search shows.

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "../protocol/pctestsupport.h"
#include "testutil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QVector>

namespace searchtest {

using testutil::writeFile;

inline QByteArray readFile(const QString& path)
{
    return testutil::readAll(path);
}

// A stand-in "ping" in the folder: it answers for 127.0.0.9 only and writes
// the arguments of every call to the file "calls" beside it.
inline bool writeStandInPing(const QString& folder)
{
    const QString ping = folder + "/ping";
    return writeFile(ping, "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/calls\"\n"
                           "case \"$*\" in *127.0.0.9*) echo '64 bytes from 127.0.0.9: ttl=64 time=0.1 ms'; exit 0;; "
                           // 127.0.0.66 answers nothing until the test lets it go (at most 30 s)
                           "*127.0.0.66*) i=0; while [ ! -e \"$(dirname \"$0\")/release\" ] && [ $i -lt 600 ]; "
                           "do sleep 0.05; i=$((i+1)); done; exit 1;; "
                           "esac\nexit 1\n") &&
           QFile::setPermissions(ping, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Every value the search requires, nothing else.
const QByteArray requiredKeys = "[BroadCast]\nQueryRequest=Q\nQueryReponsePre=M1\n"
                                "[LinuxUsb]\nVid=206D\nPids=0231&M1%\n";

inline QByteArray iniWithMode(const QByteArray& deviceType, const QByteArray& more = QByteArray())
{
    return requiredKeys + "[Devices]\ndeviceType=" + deviceType + "\n" + more;
}

// The files the program ships, placed beside this test program (each run is a
// copy of the program alone in a folder of its own), and a temporary location
// (TMPDIR).
class Installation
{
public:
    Installation()
    {
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
    }
    ~Installation()
    {
        QFile::remove(shippedConfig());
        QFile::remove(shippedScanSet());
        qputenv("TMPDIR", m_oldTmp);
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    bool ship(const QByteArray& config, const QByteArray& scanSet = "[jivScanSet]\nshipped=1\n")
    {
        QFile::remove(shippedConfig());
        if (!config.isNull() && !(writeFile(shippedConfig(), config) && distinctTime(shippedConfig())))
            return false;
        return writeFile(shippedScanSet(), scanSet) && distinctTime(shippedScanSet());
    }
    static QString shippedConfig() { return QCoreApplication::applicationDirPath() + "/jivScanConfig.ini"; }
    static QString shippedScanSet() { return QCoreApplication::applicationDirPath() + "/jivScanSetDefault.ini"; }
    QString tempPath() const { return m_tmp.path(); }
    QString workFolder() const { return m_tmp.path() + "/scan/"; }

private:
    // The settings cache knows a file by path, size and time: a rewrite of the
    // same size within the same instant would otherwise read as the old file.
    static bool distinctTime(const QString& path)
    {
        static int step = 0;
        QFile f(path);
        return f.open(QIODevice::ReadWrite) &&
               f.setFileTime(QDateTime::currentDateTime().addSecs(++step), QFileDevice::FileModificationTime);
    }

    QTemporaryDir m_tmp;
    QByteArray m_oldTmp;
};

// Answers every prompt with the given button and keeps what was asked.
class PromptRecorder
{
public:
    explicit PromptRecorder(QMessageBox::StandardButton answer = QMessageBox::Ok)
    {
        modalPrompt::setHook([this, answer](const modalPrompt::Request& r) {
            m_requests.append(r);
            return answer;
        });
    }
    ~PromptRecorder() { modalPrompt::setHook({}); }
    PromptRecorder(const PromptRecorder&) = delete;
    PromptRecorder& operator=(const PromptRecorder&) = delete;

    const QVector<modalPrompt::Request>& requests() const { return m_requests; }
    // "[title] text" of each prompt, in order.
    QStringList shown() const
    {
        QStringList out;
        for (const modalPrompt::Request& r : m_requests)
            out.append(QStringLiteral("[%1] %2").arg(r.title, r.text));
        return out;
    }

private:
    QVector<modalPrompt::Request> m_requests;
};

// Process-wide settings as start-up leaves them for the search.
inline void resetStartupState(const QString& language = QStringLiteral("english"),
                              const QString& cfgUseTemp = QStringLiteral("no"))
{
    kyvCommon::setLanguage(language);
    kyvCommon::setCfgFileUseSysTempPath(cfgUseTemp);
    kyvCommon::setLogUseSysTempPath(false);
    kyvCommon::setUiSkinType(0);
    kyvCommon::setUiShowUseQss(QStringLiteral("no"));
}

} // namespace searchtest
