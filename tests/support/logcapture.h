/*
 * Merges two message streams into one list: a sink added to the console logger and a Qt message
 * handler that takes the place of the current one. Both end in add(), whose mutex lets threads log
 * while a test reads. The static s_current leads the Qt handler to the object, so only one capture
 * may live at a time.
 */
#pragma once
// Collects the library's log lines (console logger) and the Qt debug output
// while it lives, so tests can look for a line.

#include "jivcommlog.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <mutex>
#include <spdlog/sinks/base_sink.h>

class LogCapture
{
public:
    LogCapture()
    {
        s_current = this;
        m_sink = std::make_shared<Sink>(this);
        if (auto logger = jivcomm::consoleLogger())
            logger->sinks().push_back(m_sink);
        m_previous = qInstallMessageHandler(&LogCapture::onMessage);
    }
    ~LogCapture()
    {
        // Hands Qt messages back before s_current is cleared. While the capture lives they are not
        // passed on to the previous handler.
        qInstallMessageHandler(m_previous);
        if (auto logger = jivcomm::consoleLogger()) {
            auto& sinks = logger->sinks();
            // The logger shares ownership of the sink, which holds a plain pointer to this object,
            // so it must be taken out before the object goes.
            sinks.erase(std::remove(sinks.begin(), sinks.end(), m_sink), sinks.end());
        }
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    // Lines that contain the text.
    int count(const QString& text) const
    {
        QMutexLocker lock(&m_mutex);
        int n = 0;
        for (const QString& l : m_lines)
            n += l.contains(text) ? 1 : 0;
        return n;
    }
    bool has(const QString& text) const { return count(text) > 0; }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    class Sink : public spdlog::sinks::base_sink<std::mutex>
    {
    public:
        explicit Sink(LogCapture* owner) : m_owner(owner) {}

    protected:
        void sink_it_(const spdlog::details::log_msg& msg) override
        {
            // The payload is the bare message without time or level, and its length is passed
            // because it need not end in a null byte.
            m_owner->add(QString::fromUtf8(msg.payload.data(), int(msg.payload.size())));
        }
        void flush_() override {}

    private:
        LogCapture* m_owner;
    };

    void add(const QString& line)
    {
        QMutexLocker lock(&m_mutex);
        m_lines.append(line);
    }

    static void onMessage(QtMsgType, const QMessageLogContext&, const QString& msg)
    {
        if (s_current)
            s_current->add(msg);
    }

    static inline LogCapture* s_current = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
    std::shared_ptr<Sink> m_sink;
    QtMessageHandler m_previous = nullptr;
};
