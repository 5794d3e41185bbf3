#pragma once
// Shared pieces of the protocol client tests: a capture of the program's file
// logger and a temporary configuration file.

#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

namespace pctest {

// Registers "file_logger" on a ring buffer; lines logged since then can be searched.
class LogCapture
{
public:
    LogCapture()
    {
        spdlog::drop("file_logger");
        m_sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4000);
        m_sink->set_pattern("%v");
        auto logger = std::make_shared<spdlog::logger>("file_logger", m_sink);
        logger->set_level(spdlog::level::trace);
        spdlog::register_logger(logger);
    }
    ~LogCapture() { spdlog::drop("file_logger"); }

    int count(const QString& text) const
    {
        int n = 0;
        for (const std::string& line : m_sink->last_formatted()) {
            if (QString::fromStdString(line).contains(text))
                ++n;
        }
        return n;
    }
    bool contains(const QString& text) const { return count(text) > 0; }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_sink;
};

// An INI file with [Devices] device1 (left out when empty).
class TempIni
{
public:
    explicit TempIni(const QString& device1)
    {
        m_path = m_dir.path() + QStringLiteral("/jivScanConfig.ini");
        QSettings ini(m_path, QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("Devices"));
        if (!device1.isNull())
            ini.setValue(QStringLiteral("device1"), device1);
        ini.setValue(QStringLiteral("device2"), QStringLiteral("OTHER&10.0.0.9"));
        ini.endGroup();
        ini.sync();
    }
    QString path() const { return m_path; }
    QString device1() const
    {
        QSettings ini(m_path, QSettings::IniFormat);
        return ini.value(QStringLiteral("Devices/device1")).toString();
    }
    QByteArray bytes() const
    {
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace pctest
