#include "jivscannaming.h"

#include "jivcommlog.h"
#include "jivtmpfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThreadPool>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace JivScanNaming {

namespace {
QString fromFirstDot(const QString& f)
{
    const int dot = f.indexOf(QLatin1Char('.'));
    return dot < 0 ? f : f.mid(dot);
}

int encodedSize(const QString& s)
{
    return QFile::encodeName(s).size();
}

bool isControl(uint c)
{
    return QChar::category(c) == QChar::Other_Control;
}

// Invisible characters that change how a name shows (bidi controls, zero
// widths, tags: Unicode Cf; line and paragraph separators: Zl, Zp).
bool isFormat(uint c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Format || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// The name without control and format characters; each one removed goes to
// dropped (when given).
QString withoutHidden(const QString& name, const std::function<void(uint)>& dropped = {})
{
    QVector<uint> kept;
    kept.reserve(name.size());
    for (const uint c : name.toUcs4()) {
        if (!isControl(c) && !isFormat(c))
            kept.append(c);
        else if (dropped)
            dropped(c);
    }
    return QString::fromUcs4(kept.constData(), kept.size());
}

// Suffix from the last "." (not a leading one), empty when none.
QString suffixOf(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot) : QString();
}

// The name of the program's temporary files ("korvo-partial-<12 hex>.part"):
// one placement never gives.
const QString kTempPrefix = QStringLiteral("korvo-partial-");
const QString kTempSuffix = QStringLiteral(".part");
constexpr int kTempRandomDigits = 12;

// Where the extension a fitted name keeps begins; name.size() when it keeps
// none (a suffix over half the room is no file type).
int extensionStart(const QString& name, int maxBytes)
{
    const QString suffix = suffixOf(name);
    if (suffix.isEmpty() || encodedSize(suffix) > maxBytes / 2)
        return name.size();
    return name.size() - suffix.size();
}

// Where the kept part of a name begins: the extension, what follows keepFrom,
// and the parts the program adds right before them (the "_"-led groups of
// digits and "-", "_idScan", "-cut"), as long as all that takes at most half
// the room.
int keptStart(const QString& name, int maxBytes, int keepFrom)
{
    static const QRegularExpression groups(QStringLiteral("(?:_[0-9][0-9-]*|_idScan|-cut)+$"));
    const int ext = extensionStart(name, maxBytes);
    const int end = keepFrom >= 0 && keepFrom < ext ? keepFrom : ext;
    const QRegularExpressionMatch m = groups.match(name.left(end));
    int keep = m.hasMatch() ? m.capturedStart() : end;
    while (keep < ext && encodedSize(name.mid(keep)) > maxBytes / 2) {
        const int next = name.indexOf(QLatin1Char('_'), keep + 1);
        keep = next < 0 || next > ext ? ext : next;
    }
    return keep;
}

// The name with "/" as "_", without control and format characters, and
// without leading dots: a placed file is never hidden.
QString plainName(QString name)
{
    name = withoutHidden(name.replace(QLatin1Char('/'), QLatin1Char('_')));
    int dots = 0;
    while (dots < name.size() && name.at(dots) == QLatin1Char('.'))
        ++dots;
    return name.mid(dots);
}

bool usable(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
}

// Ways of claiming a name, in the order tried (tests may leave some out).
enum ClaimWay { ByLink = 1, ByRename = 2 };
int g_claimWays = ByLink | ByRename;

// Gives src the name dst unless something has it: 0, or the errno of the
// failed step (EEXIST when dst is taken). A hard link where the file system
// has them, else a rename that refuses a target, else a placeholder made
// exclusively and renamed over.
int claim(const QString& src, const QString& dst)
{
    const QByteArray s = QFile::encodeName(src);
    const QByteArray d = QFile::encodeName(dst);
    if (g_claimWays & ByLink) {
        if (::link(s.constData(), d.constData()) == 0) {
            if (::unlink(s.constData()) != 0)
                JLOG_WARN("{} is also named {}: {}", src, dst, qt_error_string(errno));
            return 0;
        }
        const int e = errno;
        if (e != EPERM && e != EOPNOTSUPP && e != ENOSYS && e != EMLINK)
            return e;
    }
    if (g_claimWays & ByRename) {
        if (::renameat2(AT_FDCWD, s.constData(), AT_FDCWD, d.constData(), RENAME_NOREPLACE) == 0)
            return 0;
        const int e = errno;
        if (e != EINVAL && e != ENOSYS && e != EOPNOTSUPP)
            return e;
    }
    const int fd = ::open(d.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    if (::rename(s.constData(), d.constData()) == 0)
        return 0;
    const int e = errno;
    ::unlink(d.constData());
    return e;
}

// A whole copy of source in a new file of folder; its path, or empty with
// errno set.
QString copyInto(const QString& source, const QString& folder)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    QFile out;
    const QString path = createTempFile(folder, out);
    if (path.isEmpty())
        return QString();
    bool ok = true;
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
    ok = ok && in.error() == QFileDevice::NoError && out.flush() && ::fsync(out.handle()) == 0;
    const int e = errno;
    out.close();
    if (!ok) {
        ::unlink(QFile::encodeName(path).constData());
        errno = e ? e : EIO;
        return QString();
    }
    return path;
}

// The last number each name took in its folder, so that the next file of the
// same name starts looking after it rather than at "_1" again.
std::mutex g_numbersMutex;
QHash<QString, int> g_lastNumbers;
constexpr int kRememberedNames = 4096;

int lastNumber(const QString& key)
{
    std::lock_guard<std::mutex> lock(g_numbersMutex);
    return g_lastNumbers.value(key, 0);
}

void rememberNumber(const QString& key, int n)
{
    std::lock_guard<std::mutex> lock(g_numbersMutex);
    if (g_lastNumbers.size() >= kRememberedNames)
        g_lastNumbers.clear();
    g_lastNumbers.insert(key, n);
}

bool samePlace(const QString& candidate, const QString& file)
{
    const QFileInfo c(candidate);
    return c.exists() && c.canonicalFilePath() == QFileInfo(file).canonicalFilePath();
}

// When each folder was last swept of stale temporaries (ms since the epoch).
std::mutex g_sweptMutex;
QHash<QString, qint64> g_swept;

// Sweeps folder, on a pool thread, unless this process did within the last
// minute: a listing of a large folder never holds up the writer (the window,
// for a push).
void sweepNow(const QString& folder)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    {
        std::lock_guard<std::mutex> lock(g_sweptMutex);
        const auto last = g_swept.constFind(folder);
        if (last != g_swept.constEnd() && now - *last < 60000 && now >= *last)
            return;
        if (g_swept.size() >= kRememberedNames)
            g_swept.clear();
        g_swept.insert(folder, now);
    }
    QThreadPool::globalInstance()->start([folder] { removeStaleTemporaries(folder); });
}
// The record of the folders where this program made temporaries (one line
// each: device, inode and path, percent-encoded), so that a start after a kill
// sweeps them wherever the output folder is now; empty: none is kept.
std::mutex g_recordMutex;
QString g_recordPath;
QSet<QString> g_recorded; // folders this process has written into the record

// The record opened (created owner-only), locked; -1 when it cannot be.
int openRecord(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || ::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QByteArray recordLine(const QString& folder)
{
    struct stat st;
    const QByteArray path = QFile::encodeName(folder);
    if (::stat(path.constData(), &st) != 0)
        return QByteArray();
    return QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) + ' ' +
           path.toPercentEncoding() + '\n';
}

// The folder a temporary was made in notes itself in the record, once.
void recordFolder(const QString& folder)
{
    std::lock_guard<std::mutex> lock(g_recordMutex);
    if (g_recordPath.isEmpty() || g_recorded.contains(folder))
        return;
    const QByteArray line = recordLine(folder);
    const int fd = line.isEmpty() ? -1 : openRecord(g_recordPath);
    if (fd < 0) {
        JLOG_WARN("folder {} not noted in {}: {}", folder, g_recordPath, qt_error_string(errno));
        return;
    }
    const bool written = ::lseek(fd, 0, SEEK_END) >= 0 && ::write(fd, line.constData(), size_t(line.size())) == line.size();
    ::close(fd);
    if (written)
        g_recorded.insert(folder);
}

// Where the folder of a record line is now: its path when that is still the
// same folder, else a folder of the same device and inode beside it (it was
// renamed); empty when neither.
QString recordedFolderNow(quint64 dev, quint64 ino, const QString& path)
{
    struct stat st;
    const auto same = [dev, ino](const struct stat& s) {
        return S_ISDIR(s.st_mode) && quint64(s.st_dev) == dev && quint64(s.st_ino) == ino;
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && same(st))
        return path;
    const QString parent = QFileInfo(path).absolutePath();
    const QStringList names = QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    constexpr int kMostLooked = 10000;
    for (int i = 0; i < names.size() && i < kMostLooked; ++i) {
        const QString candidate = parent + QLatin1Char('/') + names.at(i);
        if (::lstat(QFile::encodeName(candidate).constData(), &st) == 0 && same(st))
            return candidate;
    }
    return QString();
}

// Whether a temporary of this user's lies in folder (a regular file, not a link).
bool holdsTemporaries(const QString& folder)
{
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        struct stat st;
        if (isTemporaryName(name) &&
            ::lstat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &st) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            return true;
    }
    return false;
}

// The held temporaries, in the order they were held: each with the name it
// is to take and the descriptor that keeps its lock.
struct Held {
    QString path;
    QString name;
    int keepFrom = -1;
    int fd = -1;
};
std::mutex g_heldMutex;
QVector<Held> g_held;

int heldIndex(const QString& path)
{
    for (int i = 0; i < g_held.size(); ++i)
        if (g_held.at(i).path == path)
            return i;
    return -1;
}

// Lets the held file at path go (its lock with it); true when it was held.
bool release(const QString& path, bool remove = false)
{
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(g_heldMutex);
        const int i = heldIndex(path);
        if (i < 0)
            return false;
        fd = g_held.at(i).fd;
        g_held.remove(i);
    }
    // removed while still locked: no sweep meets it half gone
    if (remove)
        removeTemporary(path, fd);
    if (fd >= 0)
        ::close(fd);
    return true;
}
} // namespace

void setClaimWaysForTests(int ways)
{
    g_claimWays = ways;
}

QString safeFileName(const QString& deviceName)
{
    static const QRegularExpression sep(QStringLiteral("[/\\\\]"));
    const QString base = withoutHidden(deviceName.section(sep, -1));
    return usable(base) ? base : QString();
}

QString cleanPrefix(const QString& prefix, QStringList* refused)
{
    auto note = [refused](const QString& what) {
        if (refused && !refused->contains(what))
            refused->append(what);
    };
    QString out;
    out.reserve(prefix.size());
    for (const QChar c : prefix) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            note(QString(c));
        else
            out += c;
    }
    out = withoutHidden(out, [&note](uint c) {
        note(QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0')).toUpper());
    });
    while (out.contains(QLatin1String(".."))) {
        note(QStringLiteral(".."));
        out.remove(QStringLiteral(".."));
    }
    // a leading "." hides the file, also behind blanks; blanks at either end
    // are no part of a name
    bool dots = false;
    bool blanks = false;
    int start = 0;
    for (; start < out.size(); ++start) {
        if (out.at(start) == QLatin1Char('.'))
            dots = true;
        else if (out.at(start).isSpace())
            blanks = true;
        else
            break;
    }
    int end = out.size();
    while (end > start && out.at(end - 1).isSpace()) {
        blanks = true;
        --end;
    }
    if (dots)
        note(QStringLiteral("."));
    if (blanks)
        note(QStringLiteral(" "));
    return out.mid(start, end - start);
}

bool isWrittenType(const QString& extension)
{
    static const QStringList types{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                   QStringLiteral("bmp"), QStringLiteral("tif"),  QStringLiteral("tiff"),
                                   QStringLiteral("pdf"), QStringLiteral("ofd"),  QStringLiteral("zip")};
    return types.contains(extension.toLower());
}

QString contentSuffix(const QByteArray& head)
{
    if (head.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("jpg");
    if (head.startsWith("%PDF"))
        return QStringLiteral("pdf");
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return QStringLiteral("tif");
    if (head.startsWith("\x89PNG"))
        return QStringLiteral("png");
    if (head.startsWith("BM"))
        return QStringLiteral("bmp");
    if (head.startsWith(QByteArray("PK\x03\x04", 4)))
        return QStringLiteral("zip");
    return QString();
}

QByteArray fileHead(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(8);
}

QString fileType(const QString& path)
{
    return contentSuffix(fileHead(path));
}

QString kindOf(const QString& type)
{
    const QString t = type.toLower();
    if (t == QLatin1String("jpg") || t == QLatin1String("jpeg"))
        return QStringLiteral("jpeg");
    if (t == QLatin1String("tif") || t == QLatin1String("tiff"))
        return QStringLiteral("tiff");
    return t.contains(QLatin1String("pdf")) ? QStringLiteral("pdf") : t;
}

QString typedName(const QString& name, const QByteArray& head, const QString& fallback)
{
    // blanks and dots at the end name no extension
    int end = name.size();
    while (end > 0 && (name.at(end - 1) == QLatin1Char('.') || name.at(end - 1).isSpace()))
        --end;
    const int dot = end > 0 ? name.lastIndexOf(QLatin1Char('.'), end - 1) : -1;
    const QString base = dot < 0 ? name.left(end) : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1, end - dot - 1).trimmed();
    QString type = contentSuffix(head);
    // a written type stays unless the content shows another one (an OFD is a zip)
    const bool sameType = type.isEmpty() || kindOf(extension) == kindOf(type) ||
                          (type == QLatin1String("zip") && extension.compare(QLatin1String("ofd"), Qt::CaseInsensitive) == 0);
    if (isWrittenType(extension) && sameType)
        return base + QLatin1Char('.') + extension;
    if (type.isEmpty())
        type = fallback.startsWith(QLatin1Char('.')) ? fallback.mid(1) : fallback;
    if (type.isEmpty())
        type = QStringLiteral("dat");
    return base + QLatin1Char('.') + type;
}

QString finalName(const QString& baseName, const QString& deviceFile, const QString& fileFormat, NameRule rule,
                  int pass, int* partStart)
{
    QString f = safeFileName(deviceFile);
    // a name without an extension takes the format's
    while (f.endsWith(QLatin1Char('.')))
        f.chop(1);
    if (!f.contains(QLatin1Char('.')))
        f += jivcomm::unnamedDeviceFile(fileFormat);
    if (!baseName.contains(QLatin1String("number"))) {
        if (partStart)
            *partStart = baseName.size();
        return baseName + fromFirstDot(f);
    }

    const int lastUnderscore = baseName.lastIndexOf(QLatin1Char('_'));
    const QString prefix = lastUnderscore < 0 ? baseName : baseName.left(lastUnderscore);
    if (partStart)
        *partStart = prefix.size();
    // A PDF or TIFF holds its pages: it takes the prefix (a second one the
    // first free "_<n>"), whatever was asked and on every road. Pages (JPEG
    // and any other picture) take the device's page number.
    const QString kind = kindOf(f.mid(f.lastIndexOf(QLatin1Char('.')) + 1));
    const bool document = kind == QLatin1String("pdf") || kind == QLatin1String("tiff");
    if (rule == NameRule::Single) {
        const int last = f.lastIndexOf(QLatin1Char('_'));
        return prefix + ((last > 0 && !document) ? f.mid(last) : fromFirstDot(f));
    }
    if (document)
        return prefix + fromFirstDot(f);
    const int first = f.indexOf(QLatin1Char('_'));
    if (first > 0)
        return prefix + f.mid(first);
    if (rule == NameRule::Q5700Multi)
        return prefix + QLatin1Char('_') + QString::number(pass) + fromFirstDot(f);
    return prefix + fromFirstDot(f);
}

QString fitName(const QString& name, int maxBytes, int keepFrom)
{
    if (encodedSize(name) <= maxBytes)
        return name;
    const int keep = keptStart(name, maxBytes, keepFrom);
    const QString tail = name.mid(keep);
    const int room = maxBytes - encodedSize(tail);
    // every character takes at least one byte
    QString head = name.left(qMin(keep, qMax(0, room)));
    while (!head.isEmpty() && (encodedSize(head) > room || head.at(head.size() - 1).isHighSurrogate()))
        head.chop(1);
    return head + tail;
}

QString numberedName(const QString& name, int n, int maxBytes, int keepFrom)
{
    const int ext = extensionStart(name, maxBytes);
    return fitName(name.left(ext) + QLatin1Char('_') + QString::number(n) + name.mid(ext), maxBytes,
                   qMin(keepFrom, ext));
}

QString keptName(const QString& hint, const QString& stamp)
{
    static const QRegularExpression plain(QStringLiteral("^\\.[A-Za-z0-9]{1,10}$"));
    QString suffix = suffixOf(safeFileName(hint));
    if (!plain.match(suffix).hasMatch())
        suffix = QStringLiteral(".dat");
    return QStringLiteral("received_%1%2").arg(stamp, suffix);
}

int nameLimit(const QString& folder)
{
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 && limit < kNameMax ? int(limit) : kNameMax;
}

bool isTemporaryName(const QString& name)
{
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(kTempPrefix) + QStringLiteral("[0-9a-f]{%1}").arg(kTempRandomDigits) +
        QRegularExpression::escape(kTempSuffix)));
    return shape.match(name).hasMatch();
}

int removeStaleTemporaries(const QString& folder, qint64 minAgeMs)
{
    const QStringList names = QDir(folder).entryList(QStringList{kTempPrefix + QLatin1Char('*') + kTempSuffix},
                                                     QDir::Files | QDir::System);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    int removed = 0;
    for (const QString& name : names) {
        if (!isTemporaryName(name))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        const QByteArray p = QFile::encodeName(path);
        struct stat named;
        if (::lstat(p.constData(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
            continue;
        const qint64 written = qint64(named.st_mtim.tv_sec) * 1000 + named.st_mtim.tv_nsec / 1000000;
        if (now - written < minAgeMs)
            continue;
        // a writer holds its file locked while it writes
        const int fd = ::open(p.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat opened;
        const bool same = ::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
        if (same && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(p.constData()) == 0) {
            JLOG_WARN("stale temporary file {} ({} bytes) removed", path, qint64(named.st_size));
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

int usualMode()
{
    // the process's umask, read without changing it (umask() would, for every thread)
    static const int mode = [] {
        int mask = 022;
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (!line.startsWith("Umask:"))
                    continue;
                bool ok = false;
                const int read = line.mid(6).trimmed().toInt(&ok, 8);
                if (ok)
                    mask = read;
                break;
            }
        }
        return 0666 & ~mask;
    }();
    return mode;
}

bool giveUsualMode(const QString& path)
{
    if (::chmod(QFile::encodeName(path).constData(), mode_t(usualMode())) == 0)
        return true;
    JLOG_WARN("{} keeps its temporary mode: {}", path, qt_error_string(errno));
    return false;
}

QString createTempFile(const QString& folder, QFile& file)
{
    sweepNow(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const quint64 random = QRandomGenerator::global()->generate64() & Q_UINT64_C(0xFFFFFFFFFFFF);
        const QString path = folder + QLatin1Char('/') + kTempPrefix +
                             QStringLiteral("%1").arg(random, kTempRandomDigits, 16, QLatin1Char('0')) + kTempSuffix;
        const QByteArray p = QFile::encodeName(path);
        // owner-only: it may hold a user's plain pages while it is a temporary
        const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return QString();
        }
        // held while the file is open: a sweep leaves it alone
        ::flock(fd, LOCK_EX | LOCK_NB);
        recordFolder(folder);
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            ::unlink(p.constData());
            errno = EIO;
            return QString();
        }
        return path;
    }
    errno = EEXIST;
    return QString();
}

void holdTemporary(const QString& path, const QString& name, int keepFrom)
{
    {
        std::lock_guard<std::mutex> lock(g_heldMutex);
        const int i = heldIndex(path);
        if (i >= 0) {
            g_held[i].name = name;
            g_held[i].keepFrom = keepFrom;
            return;
        }
    }
    // A lock of its own for as long as it is held: a sweep passes over a
    // locked temporary. The file was just written, so no sweep takes it
    // before the lock is there.
    Held held{path, name, keepFrom, ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (held.fd < 0 || ::flock(held.fd, LOCK_EX) != 0)
        JLOG_WARN("held file {} is not locked: {}", path, qt_error_string(errno));
    std::lock_guard<std::mutex> lock(g_heldMutex);
    g_held.append(held);
}

QString nameFor(const QString& path, int* keepFrom)
{
    {
        std::lock_guard<std::mutex> lock(g_heldMutex);
        const int i = heldIndex(path);
        if (i >= 0) {
            if (keepFrom)
                *keepFrom = g_held.at(i).keepFrom;
            return g_held.at(i).name;
        }
    }
    if (keepFrom)
        *keepFrom = -1;
    return QFileInfo(path).fileName();
}

bool isHeld(const QString& path)
{
    std::lock_guard<std::mutex> lock(g_heldMutex);
    return heldIndex(path) >= 0;
}

QStringList heldIn(const QString& folder)
{
    const QString dir = QDir::cleanPath(QDir(folder).absolutePath());
    QStringList out;
    std::lock_guard<std::mutex> lock(g_heldMutex);
    for (const Held& held : qAsConst(g_held))
        if (QDir::cleanPath(QFileInfo(held.path).absolutePath()) == dir)
            out.append(held.path);
    return out;
}

Placed placeHeld(const QString& path)
{
    int keepFrom = -1;
    const QString name = nameFor(path, &keepFrom);
    const Placed placed = placeFile(path, QFileInfo(path).absolutePath(), name, keepFrom);
    if (!placed.path.isEmpty())
        release(path);
    return placed;
}

void dropHeld(const QString& path)
{
    if (!release(path, true))
        ::unlink(QFile::encodeName(path).constData());
}

QString moveHeld(const QString& path, const QString& folder)
{
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(g_heldMutex);
        const int i = heldIndex(path);
        if (i < 0) {
            errno = ENOENT;
            return QString();
        }
        fd = g_held.at(i).fd;
    }
    QFile out;
    const QString moved = createTempFile(folder, out);
    if (moved.isEmpty())
        return QString();
    // the same file: its descriptor and lock go with it
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(moved).constData()) == 0) {
        out.close();
        std::lock_guard<std::mutex> lock(g_heldMutex);
        const int i = heldIndex(path);
        if (i >= 0)
            g_held[i].path = moved;
        return moved;
    }
    bool ok = fd >= 0;
    char buffer[1 << 16];
    for (off_t at = 0; ok;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = out.write(buffer, n) == n;
        at += n;
    }
    ok = ok && out.flush() && ::fsync(out.handle()) == 0;
    const int e = errno;
    if (!ok) {
        ::unlink(QFile::encodeName(moved).constData());
        out.close();
        errno = e ? e : EIO;
        JLOG_ERROR("held file {} not copied into {}: {}", path, folder, qt_error_string(errno));
        return QString();
    }
    // the copy's lock is the writer's, kept on its own descriptor
    const int kept = ::fcntl(out.handle(), F_DUPFD_CLOEXEC, 0);
    out.close();
    {
        std::lock_guard<std::mutex> lock(g_heldMutex);
        const int i = heldIndex(path);
        if (i >= 0)
            g_held.append({moved, g_held.at(i).name, g_held.at(i).keepFrom, kept});
    }
    release(path, true);
    return moved;
}

bool removeTemporary(const QString& path, int fd)
{
    if (::unlink(QFile::encodeName(path).constData()) == 0)
        return true;
    if (errno != ENOENT || fd < 0)
        return false;
    // where the descriptor's file lies now
    char link[64];
    char now[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, now, sizeof now - 1);
    if (n <= 0)
        return false;
    now[n] = 0;
    const QString moved = QFile::decodeName(now);
    // never another file: a temporary's name, not already removed
    if (!isTemporaryName(QFileInfo(moved).fileName()) || moved.endsWith(QLatin1String(" (deleted)")))
        return false;
    const bool removed = ::unlink(now) == 0;
    JLOG_WARN("temporary {} was moved to {}: removed {}", path, moved, removed);
    return removed;
}

Placed placeFile(const QString& source, const QString& folder, const QString& name, int keepFrom)
{
    Placed out;
    const int limit = nameLimit(folder);
    QString clean = plainName(name);
    if (clean.size() != name.size())
        keepFrom = -1; // it named other characters
    if (!usable(clean)) {
        clean = keptName(name, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
        JLOG_WARN("file name '{}' names no file, {} is used", name, clean);
    }
    const QString wanted = fitName(clean, limit, keepFrom);
    if (wanted != clean)
        JLOG_WARN("file name {} is too long for {}, shortened to {}", clean, folder, wanted);
    out.target = folder + QLatin1Char('/') + wanted;

    QString moving = source; // the file being named: the source, or its copy in folder
    bool copied = false;
    const auto numbered = [&](int n) {
        return folder + QLatin1Char('/') + (n == 0 ? wanted : numberedName(clean, n, limit, keepFrom));
    };
    const QString numbersKey = QStringLiteral("%1/%2|%3|%4").arg(folder, clean).arg(keepFrom).arg(limit);
    for (int n = 0; n <= 100000; ++n) {
        const QString candidate = numbered(n);
        // the temporaries' name is theirs alone: a stale one may be removed
        if (isTemporaryName(QFileInfo(candidate).fileName()))
            continue;
        if (samePlace(candidate, moving)) {
            out.path = candidate;
            out.renamed = out.samePath = true;
            return out;
        }
        const int e = claim(moving, candidate);
        if (e == EEXIST) {
            // the numbers up to the last one this name took are taken as long as that one is
            const int last = n == 0 ? lastNumber(numbersKey) : 0;
            if (last > 0 && QFileInfo::exists(numbered(last)))
                n = last;
            continue;
        }
        if (e == EXDEV && !copied) {
            moving = copyInto(source, folder);
            if (moving.isEmpty()) {
                out.error = errno;
                JLOG_ERROR("{} could not be copied into {}: {}", source, folder, qt_error_string(out.error));
                return out;
            }
            copied = true;
            --n; // the same name again, for the copy
            continue;
        }
        if (e != 0) {
            out.error = e;
            JLOG_ERROR("{} could not be named {}: {}", source, candidate, qt_error_string(e));
            break;
        }
        if (copied && !QFile::remove(source))
            JLOG_WARN("{} copied to {} but not removed", source, candidate);
        // a temporary named is a result: it takes a new file's mode
        if (isTemporaryName(QFileInfo(moving).fileName()))
            giveUsualMode(candidate);
        if (n > 0) {
            rememberNumber(numbersKey, n);
            JLOG_WARN("{} is taken, the file is named {}", out.target, candidate);
        }
        out.path = candidate;
        out.renamed = true;
        return out;
    }
    if (copied)
        ::unlink(QFile::encodeName(moving).constData());
    if (!out.error)
        out.error = EEXIST;
    return out;
}

void setTemporaryRecord(const QString& path)
{
    std::lock_guard<std::mutex> lock(g_recordMutex);
    g_recordPath = path;
    g_recorded.clear();
}

int sweepRecordedFolders(qint64 minAgeMs)
{
    std::lock_guard<std::mutex> lock(g_recordMutex);
    if (g_recordPath.isEmpty())
        return 0;
    const int fd = openRecord(g_recordPath);
    if (fd < 0)
        return 0;
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, int(n));
    int removed = 0;
    QByteArray kept;
    QSet<QString> seen;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 3)
            continue;
        const QString path = QFile::decodeName(QByteArray::fromPercentEncoding(parts.at(2)));
        const QString now = recordedFolderNow(parts.at(0).toULongLong(), parts.at(1).toULongLong(), path);
        if (now.isEmpty() || seen.contains(now))
            continue;
        seen.insert(now);
        if (now != path)
            JLOG_WARN("folder {} with temporaries of this program is now {}", path, now);
        removed += removeStaleTemporaries(now, minAgeMs);
        // still noted while a temporary lies there (a writer's, or not stale yet)
        if (holdsTemporaries(now))
            kept += recordLine(now);
    }
    const bool rewritten = ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 &&
                           (kept.isEmpty() || ::write(fd, kept.constData(), size_t(kept.size())) == kept.size());
    if (!rewritten)
        JLOG_WARN("record {} not rewritten: {}", g_recordPath, qt_error_string(errno));
    ::close(fd);
    // a folder this process writes into again is noted again
    g_recorded.clear();
    return removed;
}

} // namespace JivScanNaming
