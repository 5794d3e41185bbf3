#pragma once
// Shared pieces of the settings window tests: the probe into the window's
// private state, the widgets by name, and a capture of the program's log.

#include "common/kyvCommon.h"
#include "setting.h"

#include <QMap>
#include <QString>
#include <QWidget>
#include <memory>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <sstream>

// The window's private state, as the tests read and drive it.
struct SettingProbe {
    static bool init(setting& w, const QString& out, const QString& info) { return w.init(out, info); }
    static void initLanguageShow(setting& w) { w.initLanguageShow(); }
    static bool languageShown(setting& w) { return w.m_bLanguageShown; }
    static int testMoveCount(setting& w) { return w.m_testMoveCount; }
    static pScannerParam paramEn(setting& w) { return w.paramEn; }
    static pScannerParam paramCh(setting& w) { return w.paramCh; }
    static int sysType(setting& w) { return w.m_sysType; }
    static int skinType(setting& w) { return w.m_skinType; }
    static int zoneColumn(setting& w, QPoint p) { return w.getZoneColumn(p); }
    static int zoneCode(setting& w, QPoint p, int column) { return w.getZoneCode(p, column); }
    static void readFileLines(setting& w, const QString& path) { w.readFileLines(path); }
    // The caption members, by name.
    static QString caption(setting& w, const QString& name)
    {
        const QMap<QString, QString setting::*> members = {
            {"m_strNone", &setting::m_strNone},           {"m_strAuto", &setting::m_strAuto},
            {"m_strMonochrome", &setting::m_strMonochrome}, {"m_strScanTips", &setting::m_strScanTips},
            {"m_strWarnTitle", &setting::m_strWarnTitle}, {"m_strDel", &setting::m_strDel},
            {"m_strCancel", &setting::m_strCancel},       {"m_strPdfPwdRules", &setting::m_strPdfPwdRules},
            {"m_strSelectFolder", &setting::m_strSelectFolder},
        };
        return w.*members.value(name);
    }
};

template <typename T = QWidget>
T* child(QWidget& w, const char* name)
{
    return w.findChild<T*>(QString::fromLatin1(name));
}

// Collects what the program logs to its file logger while it lives.
class ProgramLog
{
public:
    ProgramLog()
    {
        spdlog::drop("file_logger");
        m_logger = std::make_shared<spdlog::logger>("file_logger",
                                                    std::make_shared<spdlog::sinks::ostream_sink_mt>(m_stream));
        m_logger->set_level(spdlog::level::trace);
        spdlog::register_logger(m_logger);
    }
    ~ProgramLog() { spdlog::drop("file_logger"); }
    ProgramLog(const ProgramLog&) = delete;
    ProgramLog& operator=(const ProgramLog&) = delete;

    int count(const QString& text) const
    {
        m_logger->flush();
        return QString::fromStdString(m_stream.str()).count(text);
    }

private:
    std::ostringstream m_stream;
    std::shared_ptr<spdlog::logger> m_logger;
};
