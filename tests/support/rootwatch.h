#pragma once
// A file at the file system's root, where a faulty empty folder name would
// put what the code under test writes ("" + "/tmp.dat"). A test cannot own
// the root: it notes the file's state before and compares it after, so that a
// file someone else left there neither fails the test nor hides a write.

#include <QDateTime>
#include <QFileInfo>
#include <QString>

class RootFileWatch
{
public:
    explicit RootFileWatch(const QString& name) : m_path(QLatin1Char('/') + name), m_before(state()) {}

    // Not created, written or removed since the watch began.
    bool unchanged() const { return state() == m_before; }

private:
    QString state() const
    {
        const QFileInfo info(m_path);
        if (!info.exists())
            return QString();
        return QStringLiteral("%1 %2 %3")
            .arg(info.size())
            .arg(info.lastModified().toMSecsSinceEpoch())
            .arg(info.metadataChangeTime().toMSecsSinceEpoch());
    }

    QString m_path;
    QString m_before;
};
