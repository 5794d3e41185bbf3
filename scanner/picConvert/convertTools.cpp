/*
 * Supports picture and PDF conversion: keeps private temporary folders, runs outside programs with
 * a time bound and a cancel flag, tests whether files are whole, and words failures. The temporary
 * base and the time bounds are process-wide settings behind one mutex, handed out as copies so
 * that threads can read them while another sets them. ensureTmpFolder and ensureCardFolder look
 * the base up anew on each call and check the folders before giving a path. pdfToJpg joins these
 * parts: folder, Ghostscript, page count, check of the pages, placing them, and only then removal
 * of the PDF.
 */
#include "picConvert/convertTools.h"

#include "common/saveFile.h"
#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "jivprivatefolder.h"
#include "platform/processRunner.h"
#include "picConvert/pdfTools.h"
#include "jivscannaming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QStandardPaths>
#include <opencv2/imgcodecs.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace convertTools {

namespace {

// Guards both baseSetting and boundsSetting. As function-local statics the three are built at
// their first use, so a setter called while other files' globals are being built still finds them
// ready.
std::mutex& settingsMutex()
{
    static std::mutex m;
    return m;
}

// Hands out a reference to the shared string: hold settingsMutex for as long as the reference is
// used, and copy the value out before letting go.
QString& baseSetting()
{
    static QString base;
    return base;
}

Bounds& boundsSetting()
{
    static Bounds b;
    return b;
}

// Limits for one page of up to about 14 x 17 in at 1200 dpi; the platform's
// defaults (16K pixels a side, 1 GiB of disk) cannot hold one A4 page.
const char kMagickPolicy[] =
    "<policymap>\n"
    "  <policy domain=\"resource\" name=\"memory\" value=\"1GiB\"/>\n"
    "  <policy domain=\"resource\" name=\"map\" value=\"2GiB\"/>\n"
    "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n"
    "  <policy domain=\"resource\" name=\"area\" value=\"1GP\"/>\n"
    "  <policy domain=\"resource\" name=\"width\" value=\"64KP\"/>\n"
    "  <policy domain=\"resource\" name=\"height\" value=\"64KP\"/>\n"
    "</policymap>\n";

} // namespace

// An empty base brings back the platform's cache folder in tmpBase. Files under the former base
// are not moved; the next ensureTmpFolder simply works under the new one.
void setTmpBase(const QString& base)
{
    std::lock_guard<std::mutex> lock(settingsMutex());
    baseSetting() = base;
}

QString tmpBase()
{
    {
        // The lock ends with this inner block, so the platform lookup below runs without it.
        std::lock_guard<std::mutex> lock(settingsMutex());
        if (!baseSetting().isEmpty())
            return baseSetting();
    }
    // Can be empty when the platform knows no such location, which is why callers test the result
    // before adding to it; otherwise the path would start at the root.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

// The path is split into parent and last name, so it must not end in a slash: "/a/b/" would give
// an empty name. error is written only on failure and may be null.
bool ensurePrivateDir(const QString& path, QString* error)
{
    const QFileInfo info(path);
    const jivcomm::PrivateFolder folder = jivcomm::privateFolder(info.absolutePath(), info.fileName());
    if (!folder.ok() && error)
        *error = folder.error;
    return folder.ok();
}

namespace {
// Set by each successful ensureTmpFolder, also the one inside sweepTmpFolder, and not reset by a
// sweep: it tells that the folder was used in this process, not that it holds files.
std::atomic<bool> g_tmpFolderUsed{false};

const char kIdCardFolder[] = "idCard";

QString topFolder(const QString& base)
{
    return QDir(base).absolutePath() + QStringLiteral("/jivScan");
}

// <base>/jivScan/sub, both folders private.
QString ensureOwnFolder(const QString& sub, QString* error)
{
    const QString base = tmpBase();
    // Only the base is made with mkpath and its ordinary permissions; the two folders below it go
    // through ensurePrivateDir.
    if (base.isEmpty() || !QDir().mkpath(base)) {
        if (error)
            *error = QStringLiteral("no per-user folder for temporary files");
        return QString();
    }
    const QString top = topFolder(base);
    const QString folder = top + QLatin1Char('/') + sub;
    // The top folder comes first because sub lies inside it, and the test stops at the first
    // refusal, so error keeps the reason that mattered.
    if (!ensurePrivateDir(top, error) || !ensurePrivateDir(folder, error))
        return QString();
    return folder;
}
} // namespace

QString ensureTmpFolder(QString* error)
{
    const QString folder = ensureOwnFolder(QStringLiteral("tmpFiles"), error);
    if (!folder.isEmpty())
        g_tmpFolderUsed = true;
    return folder;
}

QString ensureCardFolder(QString* error)
{
    return ensureOwnFolder(QLatin1String(kIdCardFolder), error);
}

// Names the folder without creating or checking it, so the path may not exist. It shares topFolder
// and kIdCardFolder with ensureCardFolder, which keeps the two on the same path.
QString cardFolder()
{
    const QString base = tmpBase();
    return base.isEmpty() ? QString() : topFolder(base) + QLatin1Char('/') + QLatin1String(kIdCardFolder);
}

bool tmpFolderUsed()
{
    return g_tmpFolderUsed;
}

void sweepTmpFolder(const char* why)
{
    const QString base = tmpBase();
    // Leaves early when there is no folder, since ensureTmpFolder below would create one just to
    // empty it.
    if (base.isEmpty() || !QFileInfo(base + QStringLiteral("/jivScan/tmpFiles")).isDir())
        return;
    // checked as a conversion checks it: never through a link or someone else's folder
    QString error;
    const QString folder = ensureTmpFolder(&error);
    if (folder.isEmpty()) {
        KLOG_WARN("temporary conversion folder not swept ({}): {}", why, error);
        return;
    }
    if (!QDir(folder).isEmpty())
        KLOG_INFO("temporary conversion files removed ({})", why);
    kyvCommon::removeDirFiles(folder);
}

void setBounds(const Bounds& bounds)
{
    std::lock_guard<std::mutex> lock(settingsMutex());
    boundsSetting() = bounds;
}

Bounds bounds()
{
    std::lock_guard<std::mutex> lock(settingsMutex());
    return boundsSetting();
}

// A fixed part plus a part for each page: with 60000 ms fixed and 5000 ms a page, 10 pages get
// 110000 ms. Zero or the -1 of pagesIn counts as one page.
int magickBound(int pages)
{
    const Bounds b = bounds();
    const qint64 ms = qint64(b.magickFixedMs) + qint64(b.magickPerPageMs) * qMax(1, pages);
    // The sum is made in 64 bits and capped at 24 hours, 86400000 ms, so it fits an int whatever
    // the page count.
    return int(qMin<qint64>(ms, 24LL * 3600 * 1000));
}

QString findProgram(const QString& name)
{
    const QString path = platform::processRunner::programPath(name);
    // A name with a slash is taken as a path and tested where it stands; a bare name is searched
    // for in PATH. Both ways give an empty string when no executable is found.
    if (path.contains(QLatin1Char('/'))) {
        const QFileInfo info(path);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(path);
}

// For a tmpFolder of /x/jivScan/tmpFiles the policy goes to /x/jivScan/magick. An empty
// environment means failure, and cannot be mistaken for a good one, which holds at least the two
// MAGICK variables.
QProcessEnvironment magickEnvironment(const QString& tmpFolder, const QString& scratchFolder, QString* error)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // beside tmpFiles, so emptying that folder keeps it
    const QString dir = QFileInfo(tmpFolder).absolutePath() + QStringLiteral("/magick");
    if (!ensurePrivateDir(dir, error))
        return QProcessEnvironment();
    QSaveFile policy(dir + QStringLiteral("/policy.xml"));
    // QSaveFile writes beside the target and replaces it at the commit, so a program starting
    // meanwhile reads the old policy or the new one, not half of it. The size leaves out the
    // array's closing zero byte.
    if (!policy.open(QIODevice::WriteOnly) || policy.write(kMagickPolicy) != qint64(sizeof(kMagickPolicy) - 1) ||
        !commitWhole(policy)) {
        if (error)
            *error = QStringLiteral("cannot write %1/policy.xml").arg(dir);
        return QProcessEnvironment();
    }
    env.insert(QStringLiteral("MAGICK_CONFIGURE_PATH"), dir);
    env.insert(QStringLiteral("MAGICK_TEMPORARY_PATH"), scratchFolder);
    return env;
}

// Returns once the program has ended, been cancelled or passed magickBound(pages). failure may be
// null and is left as it was on success, so read it only after false.
bool runMagick(const QString& tool, const QStringList& arguments, int pages, const QProcessEnvironment& env,
               const std::atomic<bool>* cancel, const char* what, outputTexts::Why* failure)
{
    KLOG_WARN("magick cmd str is {}", commandLine(tool, arguments));
    const platform::ProcessResult r = platform::processRunner::run(tool, arguments, magickBound(pages), env, cancel);
    KLOG_WARN("{} ret {}", what, QString::fromLocal8Bit(r.output).toUpper());
    if (r.ok())
        return true;
    KLOG_WARN("{} failed: {}", what, outcomeText(r));
    if (failure)
        *failure = programFailure(tool, r);
    return false;
}

// Finds the cause by trying: a probe file is made, written, synced and removed again. Cause::None
// means that 64 KiB reached the disk, not that a larger file will fit.
outputTexts::Cause writeCauseIn(const QString& folder)
{
    // mkstemp replaces the six X in place, so it needs a writable buffer, and path then holds the
    // real name that unlink needs.
    QByteArray path = QFile::encodeName(folder + QStringLiteral("/.write-probe-XXXXXX"));
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return outputTexts::causeOfWrite(folder, errno);
    // a page's worth, to the disk
    const QByteArray bytes(64 * 1024, '\0');
    int error = 0;
    // fsync brings out errors that a buffered write has not met yet, such as a full disk. A short
    // write can leave errno at 0; EIO then stands in, so that the failure is not taken for
    // success. The value is kept in error because close and unlink may change errno.
    if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size() || ::fsync(fd) != 0)
        error = errno ? errno : EIO;
    ::close(fd);
    ::unlink(path.constData());
    if (error)
        KLOG_WARN("writes into {} fail: {}", folder, qt_error_string(error));
    return error ? outputTexts::causeOfWrite(folder, error) : outputTexts::Cause::None;
}

// Text for the log only: arguments are not quoted, so "a b.jpg" looks like two. Programs are
// started from the argument list itself, not from this text.
QString commandLine(const QString& program, const QStringList& arguments)
{
    return program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
}

// The exit code is named last, as it says something only about a program that started and ended by
// itself. programFailure tests in the same order; keep both alike, or the log and the user's
// message will differ.
QString outcomeText(const platform::ProcessResult& r)
{
    if (!r.started)
        return QStringLiteral("not started");
    if (r.timedOut)
        return QStringLiteral("killed after its time bound");
    if (r.cancelled)
        return QStringLiteral("ended by a cancel");
    if (r.crashed)
        return QStringLiteral("crashed");
    return QStringLiteral("exit code %1").arg(r.exitCode);
}

outputTexts::Why programFailure(const QString& program, const platform::ProcessResult& r)
{
    using outputTexts::Reason;
    using outputTexts::Why;
    const QString name = QFileInfo(program).fileName();
    if (!r.started)
        return Why(Reason::ProgramNotStarted, name);
    if (r.timedOut)
        return Why(Reason::ProgramTimedOut, name);
    if (r.cancelled)
        return Why(Reason::ProgramCancelled, name);
    if (r.crashed)
        return Why(Reason::ProgramCrashed, name);
    return Why(Reason::ProgramExitCode, name, r.exitCode);
}

// Ghostscript reads its output name as a printf pattern, so a folder "50%" has to be given as
// "50%%"; otherwise the sign would start a page-number field.
QString escapePercent(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return escaped;
}

// A jpg, a tif of 3 pages and a pdf of 2 give 1 + 3 + 2 = 6. One file that cannot be counted makes
// the whole result -1, and an empty list gives 0.
int pagesIn(const QVector<QString>& files, const QString& password)
{
    int pages = 0;
    for (const QString& file : files) {
        const QString type = JivScanNaming::fileType(file);
        int count = 1;
        if (type == QLatin1String("pdf")) {
            // Tried without the password first; the password is used only when that count fails
            // and one was given.
            count = pdfTools::pageCount(file);
            if (count < 0 && !password.isEmpty())
                count = pdfTools::pageCount(file, password);
        } else if (type == QLatin1String("tif")) {
            QImageReader reader(file);
            // The content picks the decoder, not the suffix. imageCount gives 0 when it cannot
            // tell, which ends in the -1 below.
            reader.setDecideFormatFromContent(true);
            count = reader.imageCount();
        }
        if (count <= 0)
            return -1; // a file whose pages cannot be counted
        pages += count;
    }
    return pages;
}

bool filesReady(const QVector<QString>& files)
{
    // No files counts as not ready, so a conversion that produced nothing does not pass as a
    // success.
    if (files.isEmpty())
        return false;
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (!info.isFile() || info.size() <= 0)
            return false;
    }
    return true;
}

// Asks the decoder for the size without decoding the pixels; the result is an invalid QSize when
// the size cannot be found.
QSize pictureSize(const QString& path)
{
    return QImageReader(path).size();
}

namespace {

// Position of the next marker (its 0xFF) at or after pos in the entropy-coded
// data of a scan, or size when the data runs to the end: 0xFF 0x00 is a
// stuffed byte, 0xFF 0xD0..0xD7 a restart marker inside the scan.
size_t nextMarkerInScan(const uchar* data, size_t pos, size_t size)
{
    while (pos < size) {
        const void* ff = std::memchr(data + pos, 0xFF, size - pos);
        if (!ff)
            return size;
        pos = size_t(static_cast<const uchar*>(ff) - data);
        // A 0xFF in the last byte has no code after it, so it cannot be a marker.
        if (pos + 1 >= size)
            return size;
        const uchar next = data[pos + 1];
        // After a stuffed byte or restart marker both bytes are passed, but after 0xFF 0xFF only
        // one, as the second may begin the marker: in FF FF D9 the position returned is that of
        // the second FF.
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
            pos += next == 0xFF ? 1 : 2;
            continue;
        }
        return pos;
    }
    return size;
}

// Walks the segments of a JPEG stream: true when its end-of-image marker
// comes before the data runs out.
bool jpegStreamComplete(const uchar* data, size_t size)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return true; // not a JPEG stream: its decoder judges it
    size_t pos = 2;
    while (pos + 1 < size) {
        if (data[pos] != 0xFF) {
            ++pos; // bytes between segments are skipped
            continue;
        }
        const uchar marker = data[pos + 1];
        if (marker == 0xFF) {
            ++pos; // fill byte
            continue;
        }
        // Reached only between segments. The end marker of a thumbnail embedded in a segment does
        // not count, because the whole segment is jumped by its length.
        if (marker == 0xD9)
            return true;
        // These markers stand alone with no length field; reading one would take the following
        // bytes for a length and lose the place in the stream.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (pos + 4 > size)
            return false;
        // The length is big-endian and counts its own two bytes but not the marker: FF E0 at
        // position 2 with length 00 10 (16) leads to 2 + 2 + 16 = 20.
        const size_t length = (size_t(data[pos + 2]) << 8) | data[pos + 3];
        pos += 2 + length;
        if (pos > size)
            return false;
        // The start-of-scan header has a length, the picture data after it has none and must be
        // searched. The loop then goes on from the marker found, so a progressive file with
        // several scans is walked to its end.
        if (marker == 0xDA)
            pos = nextMarkerInScan(data, pos, size);
    }
    return false;
}

} // namespace

// Tells only whether a JPEG stream was cut short. Other formats, empty files and files that cannot
// be opened give true, so true does not mean that the picture can be decoded.
bool pictureFileComplete(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // an unreadable file is its decoder's to refuse
    const qint64 size = file.size();
    if (size <= 0)
        return true;
    // Mapping avoids a copy of a large file in memory; where it is refused, the file is read whole
    // instead.
    if (uchar* mapped = file.map(0, size)) {
        const bool complete = jpegStreamComplete(mapped, size_t(size));
        file.unmap(mapped);
        return complete;
    }
    const QByteArray bytes = file.readAll();
    return jpegStreamComplete(reinterpret_cast<const uchar*>(bytes.constData()), size_t(bytes.size()));
}

bool pictureUnreadable(const QString& path)
{
    const QString kind = JivScanNaming::kindOf(JivScanNaming::fileType(path));
    const bool tiff = kind == QLatin1String("tiff");
    // Kinds not tested here give false: the answer means "known to be unreadable", and for other
    // files nothing is known.
    if (!tiff && kind != QLatin1String("jpeg") && kind != QLatin1String("png") && kind != QLatin1String("bmp"))
        return false;
    const std::string native = QFile::encodeName(path).toStdString();
    try {
        // Decoding at an eighth of each side, 1/64 of the pixels, still tries the decoder but
        // needs far less memory for a large page. imread reports failure by an empty matrix.
        if (!tiff)
            return cv::imread(native, cv::IMREAD_REDUCED_GRAYSCALE_8).empty();
        std::vector<cv::Mat> first;
        // Reads from page 0 and one page only, so damage on later pages of a TIFF is not seen.
        return !cv::imreadmulti(native, first, 0, 1, cv::IMREAD_ANYCOLOR) || first.empty() || first.front().empty();
    } catch (const cv::Exception&) {
        // OpenCV throws for some files, for instance above its pixel limit, where others give an
        // empty matrix; both count as unreadable.
        return true;
    }
}

bool pictureComplete(const QString& path, const QSize& expected)
{
    QImageReader reader(path);
    const QByteArray format = reader.format().toLower();
    // An invalid expected size switches the size test off; a valid one must match exactly.
    if (format.isEmpty() || (expected.isValid() && reader.size() != expected))
        return false;
    QFile file(path);
    // At least 16 bytes keep the fixed offsets below inside the file: the 12 bytes at the end of a
    // PNG and the first 6 of a BMP.
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16)
        return false;
    if (format == "jpeg" || format == "jpg")
        return pictureFileComplete(path);
    if (format == "png") {
        // A PNG ends with a 12-byte chunk: 4 of length, 4 of type, 4 of checksum. The type is
        // therefore at offset 4, and a file with bytes after that chunk gives false.
        file.seek(file.size() - 12);
        return file.read(12).mid(4, 4) == "IEND";
    }
    if (format == "bmp") {
        const QByteArray head = file.read(6);
        // Bytes 2 to 5 hold the file size, lowest byte first: 36 10 0E 00 is 0x0E1036 = 921654, a
        // 640 x 480 picture of 24 bits with 54 bytes of headers. A longer file passes, a shorter
        // one was cut.
        const quint32 declared = quint32(uchar(head.at(2))) | quint32(uchar(head.at(3))) << 8 |
                                 quint32(uchar(head.at(4))) << 16 | quint32(uchar(head.at(5))) << 24;
        return file.size() >= qint64(declared);
    }
    // For the remaining formats only the decoder's first look at the file counts, not its end.
    return reader.canRead();
}

// The page count must match exactly: with pages 3, a file of 2 or of 4 gives false. Pixels are not
// decoded, so damaged picture data goes unnoticed.
bool tiffComplete(const QString& path, int pages)
{
    QImageReader reader(path, "tiff");
    if (reader.imageCount() != pages)
        return false;
    for (int i = 0; i < pages; ++i) {
        if (!reader.jumpToImage(i))
            return false;
        // reads the page's directory and size only
        if (!reader.size().isValid())
            return false;
    }
    return true;
}

bool moveReplacing(const QString& src, const QString& dst)
{
    // rename replaces an existing dst in one step but works only within one file system; elsewhere
    // the copy below takes over. src is removed only after a whole copy, so a failure leaves it in
    // place.
    if (std::rename(QFile::encodeName(src).constData(), QFile::encodeName(dst).constData()) == 0)
        return true;
    if (!copyFileWhole(src, dst))
        return false;
    QFile::remove(src);
    return true;
}

// Gives 0 both when the program fails and when no page line is found, so callers treat 0 as "not
// known".
int pdfinfoPages(const QString& pdfPath, const std::atomic<bool>* cancel)
{
    // An absolute path begins with a slash, so a file name starting with a dash is not read as an
    // option.
    const QString absPdf = QFileInfo(pdfPath).absoluteFilePath();
    const platform::ProcessResult r = platform::processRunner::run(
        QStringLiteral("pdfinfo"), QStringList{absPdf}, bounds().toolMs, QProcessEnvironment::systemEnvironment(), cancel);
    if (!r.ok()) {
        KLOG_WARN("pdfinfo failed: {}", outcomeText(r));
        return 0;
    }
    int count = 0;
    const QStringList lines = QString::fromLocal8Bit(r.output).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        KLOG_INFO("{}", line);
        if (!line.contains(QLatin1String("Pages:")))
            continue;
        // "Pages:   12" splits into "Pages:", some empty parts and "12"; only the last converts to
        // a number. The first line with the caption ends the search.
        const QStringList parts = line.split(QLatin1Char(' '), Qt::KeepEmptyParts);
        for (const QString& part : parts) {
            bool ok = false;
            const int value = part.toInt(&ok, 10);
            if (ok)
                count = value;
        }
        break;
    }
    return count;
}

// On success the PDF is gone and the returned pages, in page order, replace it. An empty result
// means failure, with the PDF left where it was.
QVector<QString> pdfToJpg(const QString& pdfPath, const QString& resolution, const std::atomic<bool>* cancel)
{
    QVector<QString> pages;
    const QFileInfo pdf(pdfPath);
    const QString absPdf = pdf.absoluteFilePath();
    bool numeric = false;
    const int dpi = resolution.toInt(&numeric, 10);
    // Accepts plain whole numbers from 1 to 4800: "300" passes, "300dpi" and "0" do not.
    if (!numeric || dpi <= 0 || dpi > 4800) {
        KLOG_WARN("pdf to jpg resolution not usable {}", resolution);
        return pages;
    }
    if (!pdf.isFile()) {
        KLOG_WARN("pdf to jpg file missing {}", pdfPath);
        return pages;
    }
    // Ghostscript writes the pages in a private folder; they take their names
    // beside the PDF by the naming rule.
    QString error;
    const QString tmp = ensureTmpFolder(&error);
    const QString pageDir = tmp.isEmpty() ? QString() : tmp + QStringLiteral("/gs");
    if (pageDir.isEmpty() || !ensurePrivateDir(pageDir, &error)) {
        KLOG_WARN("pdf to jpg temporary folder refused: {}", error);
        return pages;
    }
    // Old pages must go first: a p_2.jpg left by an earlier run would otherwise pass filesReady as
    // this run's page. As the folder is shared, two runs at once would empty it under each other.
    kyvCommon::removeDirFiles(pageDir);
    const QString stem = pageDir + QStringLiteral("/p");

    // arg fills only the %1 of the output name; %d stays for Ghostscript, which puts the page
    // number there, giving p_1.jpg, p_2.jpg and so on.
    const QStringList args = {QStringLiteral("-dSAFER"),
                              QStringLiteral("-dBATCH"),
                              QStringLiteral("-dNOPAUSE"),
                              QStringLiteral("-r%1").arg(dpi),
                              QStringLiteral("-dTextAlphaBits=4"),
                              QStringLiteral("-dGraphicsAlphaBits=4"),
                              QStringLiteral("-sDEVICE=jpeg"),
                              QStringLiteral("-sOutputFile=%1_%d.jpg").arg(escapePercent(stem)),
                              absPdf};
    KLOG_INFO("{}", commandLine(platform::processRunner::programPath(QStringLiteral("gs")), args));
    const platform::ProcessResult r = platform::processRunner::run(QStringLiteral("gs"), args, bounds().toolMs,
                                                                   QProcessEnvironment::systemEnvironment(), cancel);
    const QStringList lines = QString::fromLocal8Bit(r.output).split(QLatin1Char('\n'));
    for (const QString& line : lines)
        KLOG_INFO("{}", line);

    // The count comes from a second program, not from the files found, so a page that Ghostscript
    // left out shows up as missing in filesReady.
    const int count = pdfinfoPages(absPdf, cancel);
    QVector<QString> written;
    for (int n = 1; n <= count; ++n)
        written.append(QStringLiteral("%1_%2.jpg").arg(stem).arg(n));
    if (!r.ok() || count <= 0 || !filesReady(written)) {
        KLOG_WARN("pdf to jpg failed ({}, {} pages), pdf kept {}", outcomeText(r), count, absPdf);
        kyvCommon::removeDirFiles(pageDir);
        return QVector<QString>();
    }
    // All pages or none: if page 3 cannot be placed, pages 1 and 2 are removed again. For scan.pdf
    // the names asked for are scan_1.jpg, scan_2.jpg; the path that placeFile returns is the one
    // kept.
    for (int n = 1; n <= count; ++n) {
        const QString page = JivScanNaming::placeFile(written.at(n - 1), pdf.absolutePath(),
                                                      QStringLiteral("%1_%2.jpg").arg(pdf.completeBaseName()).arg(n))
                                 .path;
        if (page.isEmpty()) {
            KLOG_WARN("pdf page {} not placed in {}, pdf kept {}", n, pdf.absolutePath(), absPdf);
            kyvCommon::clearVecFiles(pages);
            kyvCommon::removeDirFiles(pageDir);
            return QVector<QString>();
        }
        pages.append(page);
    }
    // Removed last, when each page has its final place, because before that the PDF is the only
    // whole copy.
    QFile::remove(absPdf);
    return pages;
}

QString joinedName(const QString& jobName, const QString& suffix, const QString& fallback)
{
    if (jobName.isEmpty())
        return fallback;
    return JivScanNaming::finalName(jobName, QStringLiteral("pages.") + suffix, suffix,
                                    JivScanNaming::NameRule::Continuous);
}

// A language other than "english" or "russian", an empty one included, gets the Chinese text;
// pdfPasswordTooLongText chooses the same way.
QString pdfPasswordFailText(const QString& language)
{
    if (language == QLatin1String("english"))
        return QStringLiteral("The PDF password could not be applied; no PDF was made and the scanned pages were kept.");
    if (language == QLatin1String("russian"))
        return QString::fromUtf8("Не удалось установить пароль PDF; PDF не создан, отсканированные страницы сохранены.");
    return QString::fromUtf8("无法为PDF设置密码，未生成PDF，已保留扫描页面。");
}

// Counts UTF-8 bytes, not characters: six Cyrillic letters take 12. A password of exactly
// kMaxPasswordBytes is still accepted.
bool pdfPasswordTooLong(const QString& password)
{
    return password.toUtf8().size() > pdfTools::kMaxPasswordBytes;
}

// The number shown is the constant that pdfPasswordTooLong tests against, so message and check
// stay in step when the limit changes.
QString pdfPasswordTooLongText(const QString& language)
{
    if (language == QLatin1String("english"))
        return QStringLiteral("The PDF password is too long: it may have at most %1 bytes (UTF-8). Nothing was "
                              "scanned.")
            .arg(pdfTools::kMaxPasswordBytes);
    if (language == QLatin1String("russian"))
        return QString::fromUtf8("Пароль PDF слишком длинный: допускается не более %1 байт (UTF-8). "
                                 "Сканирование не выполнено.")
            .arg(pdfTools::kMaxPasswordBytes);
    return QString::fromUtf8("PDF密码过长：最多%1字节（UTF-8），未进行扫描。").arg(pdfTools::kMaxPasswordBytes);
}

} // namespace convertTools
