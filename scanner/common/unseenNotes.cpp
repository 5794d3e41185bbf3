/*
 * Keeps notes in one UTF-8 text file that outlives the program run. setStore names the file, keep
 * adds a note by rewriting the whole file through ReplacedFile, and take reads the file and
 * removes it. The path and the mutex guarding it are shared by all three, and until setStore has
 * given a path nothing is kept.
 */
#include "common/unseenNotes.h"

#include "common/saveFile.h"
#include "platform/scanlog.h"

#include <QFile>

#include <mutex>

namespace unseenNotes {
namespace {

const QString kSeparator = QStringLiteral("\n\n");
// a store grown past this is not read: notes are short
constexpr qint64 kStoreLimit = 256 * 1024;

struct Store {
    std::mutex mutex;
    QString path;
};

Store& store()
{
    static Store kept;
    return kept;
}

// A file that is too large or cannot be opened reads as empty; keep then writes the new note
// alone.
QString readStore(const QString& path)
{
    QFile file(path);
    if (file.size() > kStoreLimit || !file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

void setStore(const QString& path)
{
    std::lock_guard<std::mutex> lock(store().mutex);
    store().path = path;
}

bool keep(const QString& text)
{
    // Held through reading and rewriting, so two notes arriving together cannot overwrite each
    // other.
    std::lock_guard<std::mutex> lock(store().mutex);
    const QString path = store().path;
    if (path.isEmpty() || text.trimmed().isEmpty()) {
        KLOG_WARN("note of a closing job not kept for the next start: {}", text);
        return false;
    }
    const QString before = readStore(path);
    ReplacedFile file(path);
    bool written = file.open();
    if (written) {
        const QByteArray bytes = (before.isEmpty() ? text : before + kSeparator + text).toUtf8();
        // A short write skips commit, which leaves the old notes in place.
        written = file.device().write(bytes) == bytes.size() && file.commit();
    }
    if (!written) {
        KLOG_ERROR("note of a closing job not kept for the next start ({}): {}", qt_error_string(file.error()), text);
        return false;
    }
    KLOG_INFO("note of a closing job kept for the next start: {}", text);
    return true;
}

QString take()
{
    std::lock_guard<std::mutex> lock(store().mutex);
    const QString path = store().path;
    if (path.isEmpty() || !QFile::exists(path))
        return QString();
    const QString notes = readStore(path);
    // If removal fails, the same notes come back at the next take.
    if (!QFile::remove(path))
        KLOG_WARN("notes of the last run not removed from {}", path);
    return notes.trimmed();
}

} // namespace unseenNotes
