#pragma once
// Shared pieces of the device switching tests: a configuration file of their
// own, a stand-in "ping", and a recorder of the prompts the windows show.

#include "common/kyvCommon.h"
#include "devicechoice/formPortChoose.h"
#include "common/modalPrompt.h"
#include "platform/processRunner.h"
#include "testutil.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QVector>

// The port chooser's private state, as the tests read and set it.
struct formPortChooseProbe {
    static QVector<QString>& usbDevices(formPortChoose& w) { return w.usbDevices; }
    static QVector<QString>& foundDevices(formPortChoose& w) { return w.foundDevices; }
    static QVector<QString>& manualDevices(formPortChoose& w) { return w.manualDevices; }
    static QString& connectType(formPortChoose& w) { return w.strConnectType; }
    static QStringList& usbRegKeys(formPortChoose& w) { return w.usbRegKeys; }
    static QStringList clientOptions(formPortChoose& w) { return w.clientOptions; }
    static QMap<QString, QString>& productNames(formPortChoose& w) { return w.mapLinuxUsbPid; }
    static QUdpSocket* discoverySocket(formPortChoose& w) { return w.udpSocket; }
    static void showFoundDevices(formPortChoose& w) { w.showFoundDevices(); }
};

namespace switchtest {

using testutil::readAll;
using testutil::writeFile;

// Answers every prompt with Ok and keeps its text.
class PromptRecorder
{
public:
    PromptRecorder()
    {
        modalPrompt::setHook([this](const modalPrompt::Request& r) {
            m_shown.append(r.title + QStringLiteral(": ") + r.text);
            return QMessageBox::Ok;
        });
    }
    ~PromptRecorder() { modalPrompt::setHook({}); }
    PromptRecorder(const PromptRecorder&) = delete;
    PromptRecorder& operator=(const PromptRecorder&) = delete;

    QStringList shown() const { return m_shown; }
    void clear() { m_shown.clear(); }

private:
    QStringList m_shown;
};

// A temporary folder holding the configuration file (set as the program's)
// and a stand-in "ping" that answers for the given addresses only, after
// waiting a second for those listed as slow; every call is written to the
// file "calls", the end of every slow one to "slowdone".
class Setup
{
public:
    explicit Setup(const QByteArray& config, const QStringList& reachable = {}, const QStringList& slow = {})
    {
        writeFile(cfgPath(), config);
        kyvCommon::setCfgFilePath(cfgPath());
        QByteArray script = "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/calls\"\nfor a in \"$@\"; do last=$a; done\n";
        for (const QString& a : slow)
            script += "[ \"$last\" = \"" + a.toLatin1() + "\" ] && sleep 1 && echo \"$last\" >> \"$(dirname \"$0\")/slowdone\"\n";
        for (const QString& a : reachable)
            script += "[ \"$last\" = \"" + a.toLatin1() + "\" ] && echo '64 bytes: ttl=64' && exit 0\n";
        script += "exit 1\n";
        const QString ping = m_dir.filePath(QStringLiteral("ping"));
        writeFile(ping, script);
        QFile::setPermissions(ping, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        platform::processRunner::setProgramPath(QStringLiteral("ping"), ping);
    }
    ~Setup() { platform::processRunner::setProgramPath(QStringLiteral("ping"), QString()); }
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;

    QString cfgPath() const { return m_dir.filePath(QStringLiteral("jivScanConfig.ini")); }
    QByteArray config() const { return readAll(cfgPath()); }
    // The addresses pinged so far, in order.
    QStringList pinged() const
    {
        QStringList out;
        for (const QByteArray& line : readAll(m_dir.filePath(QStringLiteral("calls"))).split('\n')) {
            if (!line.isEmpty())
                out.append(QString::fromLatin1(line.split(' ').last()));
        }
        return out;
    }
    // The slow pings that have ended.
    QStringList slowDone() const
    {
        return QString::fromLatin1(readAll(m_dir.filePath(QStringLiteral("slowdone")))).split('\n', Qt::SkipEmptyParts);
    }
    QString value(const QString& key) const
    {
        QSettings ini(cfgPath(), QSettings::IniFormat);
        ini.setIniCodec("UTF-8");
        return ini.value(key).toString();
    }

private:
    QTemporaryDir m_dir;
};

} // namespace switchtest
