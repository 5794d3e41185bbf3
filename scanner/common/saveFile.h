#pragma once
// Commits a QSaveFile only when every byte it was given is on the disk.
// QSaveFile::commit flushes its last buffered bytes without looking at the
// result: on a full disk it would rename a short (even empty) file over the
// target and report success. Here the buffer is flushed and synced first; on
// a failure the writing is cancelled and the target stays as it was.

#include <QSaveFile>

#include <unistd.h>

inline bool commitWhole(QSaveFile& file)
{
    if (!file.flush() || ::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
