/*
 * Puts its own Qt message handler in place for an object's lifetime and stores the text of each
 * message it gets, whatever its type, in one list shared by the whole class.
 */
#pragma once
// Collects the Qt debug messages (from any thread) while it lives.

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class DebugCapture
{
public:
    DebugCapture()
    {
        QMutexLocker lock(&s_lock);
        s_lines.clear();
        m_previous = qInstallMessageHandler(&DebugCapture::onMessage);
    }
    // Puts back the handler found at construction, so nested captures must end in reverse order.
    // The lines stay readable until the next capture clears them.
    ~DebugCapture() { qInstallMessageHandler(m_previous); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    static QStringList lines()
    {
        QMutexLocker lock(&s_lock);
        return s_lines;
    }
    // Messages equal to line.
    static int count(const QString& line) { return lines().count(line); }

private:
    static void onMessage(QtMsgType, const QMessageLogContext&, const QString& msg)
    {
        QMutexLocker lock(&s_lock);
        s_lines << msg;
    }
    QtMessageHandler m_previous = nullptr;
    static inline QMutex s_lock;
    static inline QStringList s_lines;
};
