/*
 * Turns scanned TIFF and JPEG pages into PDFs, separate JPEG files or images in memory. Most
 * methods first check the suffix of the name a file is to take, then read it page by page with
 * QImageReader. The two PDF writers fill a NewFile and commit it at the end, so an early return
 * leaves no finished PDF. After a failure m_passwordFailed, and for jpegsToPdf also m_writeError,
 * hold the reason until the next call resets them. The scaling methods convert nothing and return
 * false.
 */
#include "picConvert/tiffCovert.h"

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "common/saveFile.h"
#include "platform/scanlog.h"
#include "picConvert/convertTools.h"
#include "picConvert/pdfTools.h"
#include "jivscannaming.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <QThread>

#include <memory>

namespace {

// The file as its name goes: a held scan file by the name it is to take.
QFileInfo givenInfo(const QString& path)
{
    // The folder comes from the real path and the name from JivScanNaming, so the result serves
    // for names and suffixes; reading still needs the original path.
    const QFileInfo file(path);
    return QFileInfo(file.absolutePath() + QLatin1Char('/') + JivScanNaming::nameFor(path));
}

QString suffixOf(const QString& path)
{
    return givenInfo(path).suffix();
}

// An empty file counts as not ready, as does a folder of that name.
bool fileReady(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

// The page operations' checks; opens reader on path. The page count, or 0
// when the file is refused or unreadable.
int openTiff(QImageReader& reader, const QString& path, bool onePage)
{
    // The comparison is exact: "TIF" and "tiff" are refused here, while picToPdf also takes
    // "tiff".
    const QString subfix = suffixOf(path);
    KLOG_INFO("subfix is {}", subfix);
    if (subfix != QLatin1String("tif")) {
        KLOG_INFO("not support");
        return 0;
    }
    KLOG_INFO("support one tif");
    // On LoongArch no TIFF is opened, so getTiffSinglePic returns a null image and
    // getTiffVecQimage an empty list there.
    if (kyvCommon::isLoongarch()) {
        if (onePage)
            KLOG_INFO("is loongarch skip");
        else
            KLOG_INFO("loongarh64 skip....");
        return 0;
    }
    reader.setFileName(path);
    // The suffix was taken from the name the file is to have, which the name on disk need not
    // share, so the format is found from the content.
    reader.setDecideFormatFromContent(true);
    const int count = reader.imageCount();
    if (count <= 0) {
        if (onePage)
            KLOG_INFO("read pic file fail");
        else
            KLOG_INFO("read pic file {} fail", path);
        return 0;
    }
    KLOG_INFO("read pic success counts is {}", count);
    return count;
}

} // namespace

tiffCovert::tiffCovert(QObject* parent) : QObject(parent) {}

// Upper and lower case are treated alike, and an empty or unknown name gives A4. Qt's B5 is the
// ISO size, not JisB5.
QPageSize tiffCovert::pageSizeFor(const QString& oriSize)
{
    const QString size = oriSize.toUpper();
    if (size == QLatin1String("LETTER"))
        return QPageSize(QPageSize::Letter);
    if (size == QLatin1String("LEGAL"))
        return QPageSize(QPageSize::Legal);
    if (size == QLatin1String("A5"))
        return QPageSize(QPageSize::A5);
    if (size == QLatin1String("B5"))
        return QPageSize(QPageSize::B5);
    return QPageSize(QPageSize::A4);
}

// Takes exactly one TIFF and writes its pages beside it: scan.tif with three pages gives
// scan_1.jpg, scan_2.jpg and scan_3.jpg. Paths are appended to jpgPaths.
bool tiffCovert::covertTiffToJpg(QVector<QString> srcPaths, QVector<QString>& jpgPaths)
{
    if (srcPaths.isEmpty()) {
        KLOG_INFO("src path is empty");
        return false;
    }
    const QString subfix = suffixOf(srcPaths.first());
    KLOG_INFO("size is {} subfix is {}", srcPaths.size(), subfix);
    if (subfix != QLatin1String("tif")) {
        KLOG_INFO("not support");
        return false;
    }
    if (srcPaths.size() > 1) {
        KLOG_INFO("support one tif");
        return false;
    }

    const QString tiffPath = srcPaths.first();
    const QFileInfo tiff = givenInfo(tiffPath);
    QImageReader reader(tiffPath);
    reader.setDecideFormatFromContent(true);
    const int count = reader.imageCount();
    if (count < 1) {
        KLOG_INFO("read pic file fail path is {}", tiffPath);
        return false;
    }
    KLOG_INFO("read pic success counts is {}", count);

    // A page that fails does not stop the rest; it only makes the final answer false.
    bool allSaved = true;
    for (int k = 1; k <= count; ++k) {
        QImage page = reader.read();
        // jumpToImage counts from 0 while k counts from 1, so k is the page after the one just
        // read. After the last page the jump finds nothing, and its result is not used.
        reader.jumpToImage(k);
        const QString name = QStringLiteral("%1_%2.jpg").arg(tiff.completeBaseName()).arg(k);
        QString jpgPath = savePictureAs(page, tiff.absolutePath(), name, "jpg", 100);
        if (jpgPath.isEmpty()) {
            // A failed page still gets its intended path in the list, which keeps one entry for
            // each page. Only the return value tells that some file may be missing.
            jpgPath = tiff.absolutePath() + QLatin1Char('/') + name;
            KLOG_WARN("tif page {} not converted to {}", k, jpgPath);
            allSaved = false;
        }
        page = QImage(); // one page in memory at a time
        jpgPaths.append(jpgPath);
    }
    // At least one page was counted, so the list is not empty and first() and last() are valid.
    return allSaved && QFileInfo::exists(jpgPaths.first()) && QFileInfo::exists(jpgPaths.last());
}

// Gives one page by its index from 0, or a null image when the file is refused, the index is out
// of range or the page does not read.
QImage tiffCovert::getTiffSinglePic(QString path, int index, bool readAll)
{
    QImage result;
    KLOG_INFO("need get pic item is {}", index);
    QImageReader reader;
    const int count = openTiff(reader, path, true);
    if (count <= 0)
        return result;
    if (index < 0 || index >= count)
        return result;

    // Here index only has to be in range and does not choose the page. The whole file is read, and
    // a picture comes back only if exactly one page is readable: of three pages where just the
    // second reads, the second is returned; where two read, the result is null.
    if (readAll) {
        QImage only;
        int readable = 0;
        for (int i = 1; i <= count; ++i) {
            QImage page = reader.read();
            reader.jumpToImage(i);
            if (!page.isNull()) {
                ++readable;
                // A second readable page drops the kept one at once, since the answer is then
                // already null.
                only = readable == 1 ? page : QImage();
            }
        }
        return readable == 1 ? only : QImage();
    }

    // Pages before the wanted one are passed without being decoded. For index 2 the loop jumps to
    // 1, then to 2, and reads when i is 3.
    for (int i = 1; i <= count; ++i) {
        if (i == index + 1) {
            const QImage page = reader.read();
            if (!page.isNull())
                return page;
            KLOG_WARN("read {} pic ret null", i);
        }
        reader.jumpToImage(i);
    }
    return result;
}

// Holds all pages in memory together. An unreadable page stays in the list as a null image, so
// positions still match page numbers; a refused file gives an empty list.
QVector<QImage> tiffCovert::getTiffVecQimage(QString path)
{
    QVector<QImage> pages;
    QImageReader reader;
    const int count = openTiff(reader, path, false);
    for (int k = 1; k <= count; ++k) {
        QImage page = reader.read();
        reader.jumpToImage(k);
        pages.append(page);
    }
    return pages;
}

bool tiffCovert::picToPdf(QVector<QString> srcPaths, QString& pdfPath, QString oriSize)
{
    return picToPdf(std::move(srcPaths), pdfPath, std::move(oriSize), QString());
}

bool tiffCovert::picToPdf(QVector<QString> srcPaths, QString& pdfPath, QString oriSize, const QString& password,
                          const QString& name)
{
    // Reset before the first return, so a failure that has nothing to do with the password does
    // not show an earlier call's flag.
    m_passwordFailed = false;
    KLOG_INFO("pic to pdf dst path is {}", pdfPath);
    // The value passed in is only logged. From here pdfPath is an output: empty without sources,
    // then the wanted path, and after success the path really made.
    pdfPath.clear();
    if (srcPaths.isEmpty()) {
        KLOG_INFO("src path is empty");
        return false;
    }
    const QString first = srcPaths.first();
    const QString subfix = suffixOf(first);
    KLOG_INFO("size is {} subfix is {}", srcPaths.size(), subfix);
    const QString folder = QFileInfo(first).absolutePath();
    const QString pdfName = name.isEmpty() ? givenInfo(first).completeBaseName() + QStringLiteral(".pdf") : name;
    pdfPath = folder + QLatin1Char('/') + pdfName;

    bool tiffMode = false;
    if (subfix == QLatin1String("tif") || subfix == QLatin1String("tiff")) {
        tiffMode = true;
    } else if (subfix != QLatin1String("jpg") && subfix != QLatin1String("jpeg")) {
        KLOG_INFO("not support");
        return false;
    }

    QImageReader reader(first);
    reader.setDecideFormatFromContent(true);
    // A TIFF brings its pages in the first file, and further paths are not read; with JPEG files
    // each path is one page.
    const int count = tiffMode ? reader.imageCount() : srcPaths.size();
    if (tiffMode && count < 1) {
        KLOG_INFO("read pic file {} fail", first);
        return false;
    }
    KLOG_INFO("read pic counts is {}", count);
    // Taken from the header without decoding the picture. An unreadable file gives -1, which must
    // not reach the division that sets the scale.
    const int firstWidth = reader.size().width();
    if (firstWidth <= 0) {
        KLOG_WARN("first pic width {} unusable, no pdf from {}", firstWidth, first);
        return false;
    }

    // The finished PDF takes its name only once it is complete, and never
    // another file's. With a password the plain pages go to a private
    // temporary file first.
    NewFile target(folder, pdfName);
    // This failure is shown to the user here; the later ones in this method are only logged and
    // returned.
    if (!target.open()) {
        showWriteWarning(pdfPath);
        return false;
    }
    // Its destructor removes the temporary file on every return below, so the plain pages do not
    // outlast the call.
    std::unique_ptr<QTemporaryFile> plain;
    QIODevice* pdfDevice = &target.device();
    if (!password.isEmpty()) {
        // The plain pages never go near the output folder: the private temporary folder holds them.
        QString error;
        const QString privateFolder = convertTools::ensureTmpFolder(&error);
        if (privateFolder.isEmpty()) {
            KLOG_WARN("pdf temporary folder refused: {}", error);
            // The private folder is needed only with a password, so its failure is reported as one
            // of the password step.
            m_passwordFailed = true;
            return false;
        }
        plain.reset(new QTemporaryFile(privateFolder + QStringLiteral("/.plainpdf-XXXXXX")));
        if (!plain->open()) {
            KLOG_WARN("pdf temporary file not made in {}", privateFolder);
            m_passwordFailed = true;
            return false;
        }
        pdfDevice = plain.get();
    }

    const QString size = oriSize.toUpper();
    KLOG_INFO("ori size is {}", size);
    bool pagesOk = true;
    {
        // Writer and painter live only in this block, so both are gone before the device beneath
        // them is read back or committed.
        QPdfWriter writer(pdfDevice);
        writer.setPageSize(pageSizeFor(size));
        writer.setPageOrientation(QPageLayout::Portrait);
        writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Point);

        QPainter painter;
        if (!painter.begin(&writer)) {
            KLOG_WARN("pdf painter not started for {}", pdfPath);
            return false;
        }
        const int printableWidth = painter.viewport().width();
        KLOG_INFO("rec wi {} pic wi {}", printableWidth, firstWidth);
        // One scale for the whole document, set so that the first page fills the printable width.
        // If that is 9000 units and the first page 2250 pixels wide, the scale is 4, and a later
        // page of 1125 pixels covers half the width.
        const double scale = double(printableWidth) / double(firstWidth);
        KLOG_INFO("picToPdf scale is {}", scale);

        for (int i = 0; i < count; ++i) {
            // The same reader moves from file to file; in a TIFF it stays on the one file and is
            // moved by jumpToImage below.
            if (!tiffMode)
                reader.setFileName(srcPaths.at(i));
            QImage image = reader.read();
            if (image.isNull()) {
                KLOG_INFO("pixmap is nulll");
                KLOG_WARN("picture {} unreadable: {}", i + 1, reader.errorString());
                pagesOk = false;
                break;
            }
            // scale() multiplies into the current transform: without the reset a scale of 4 would
            // be 16 on the second page.
            painter.resetTransform();
            painter.scale(scale, scale);
            painter.drawImage(QPointF(0, 0), image);
            image = QImage(); // one page in memory at a time
            // Only between pages, as the writer starts with one: three pictures need two calls,
            // and a third would add an empty sheet.
            if (i < count - 1)
                writer.newPage();
            if (tiffMode)
                reader.jumpToImage(i + 1);
        }
        if (!painter.end())
            pagesOk = false;
    }
    // Leaves before the commit, so one unreadable picture means no PDF at all and not one with
    // pages missing.
    if (!pagesOk)
        return false;

    if (plain) {
        // encryptTo opens the file again by its name and would miss whatever still lies in Qt's
        // buffer.
        plain->flush();
        QString error;
        if (!pdfTools::encryptTo(plain->fileName(), &target.device(), password, &error)) {
            KLOG_WARN("pdf encrypt fail {}", error);
            m_passwordFailed = true;
            return false;
        }
    }
    const QString made = target.commit();
    if (made.isEmpty()) {
        KLOG_WARN("pdf not written {}", pdfPath);
        return false;
    }
    // The name may differ from the wanted one, since NewFile does not take a name another file
    // holds; callers must use this path.
    pdfPath = made;
    KLOG_INFO("pic to pdf success");
    return true;
}

// Embeds the JPEG files without decoding them, so pages keep their own sizes, unlike in picToPdf.
// made, when given, receives the path of the committed file.
bool tiffCovert::jpegsToPdf(const QVector<QString>& jpegs, const QString& pdfPath, int dpi, const QString& password,
                            QString* made)
{
    m_passwordFailed = false;
    // Stays 0 unless opening, writing or committing the target failed with an errno.
    m_writeError = 0;
    KLOG_INFO("jpeg pages {} to pdf {} at {} dpi", jpegs.size(), pdfPath, dpi);
    const QFileInfo wanted(pdfPath);
    NewFile target(wanted.absolutePath(), wanted.fileName());
    if (!target.open()) {
        // the caller tells, with the cause, in its one box
        m_writeError = target.error();
        KLOG_WARN("pdf {} not opened: {}", pdfPath, qt_error_string(m_writeError));
        return false;
    }
    QString error;
    if (!pdfTools::writeJpegPdf(jpegs, &target.device(), dpi, password, &error, &m_writeError)) {
        KLOG_WARN("jpeg pages to pdf fail {}", error);
        // The text is the only sign that tells a refused password from other failures; it has to
        // match what EncryptionError says in pdfTools.cpp.
        m_passwordFailed = !password.isEmpty() && error == QLatin1String("encryption refused");
        return false;
    }
    const QString path = target.commit();
    if (path.isEmpty()) {
        m_writeError = target.error();
        KLOG_WARN("pdf not written {}", pdfPath);
        return false;
    }
    if (made)
        *made = path;
    // The commit succeeded, yet the answer is true only when a file with content is found at the
    // path.
    return fileReady(path);
}

// No scaling in this system: the caller keeps the files it has.
static bool scaleRefused(const QVector<QString>& srcPaths, int scale)
{
    // The answer is false either way; the check keeps first() in the log line below from being
    // called on an empty list.
    if (srcPaths.isEmpty()) {
        KLOG_INFO("src path is empty");
        return false;
    }
    KLOG_INFO("tiffScale scale is {} srcPath is {}", scale, srcPaths.first());
    KLOG_INFO("win ret");
    return false;
}

bool tiffCovert::jpegScale(QVector<QString> srcPaths, int scale)
{
    return scaleRefused(srcPaths, scale);
}

// The target path is left unnamed and unchanged, so a caller finds its own value there afterwards.
bool tiffCovert::tiffScale(QVector<QString> srcPaths, QString&, int scale)
{
    return scaleRefused(srcPaths, scale);
}

bool tiffCovert::picToPdfScale(QVector<QString> srcPaths, QString& dstPath, int scale)
{
    if (srcPaths.isEmpty()) {
        KLOG_INFO("src path is empty");
        return false;
    }
    KLOG_INFO("pic to pdf scale {} dst path is {}", scale, dstPath);
    KLOG_INFO("win ret");
    return false;
}

// Missing files are passed over, and a file that cannot be removed is only logged; the caller is
// not told.
void tiffCovert::delFiles(QVector<QString> paths)
{
    for (const QString& path : paths) {
        KLOG_INFO("del src file {}", path);
        if (QFile::exists(path)) {
            const bool removed = QFile::remove(path);
            KLOG_INFO("del src file ret {}", removed ? "true" : "false");
        }
    }
}

void tiffCovert::showWriteWarning(const QString& path)
{
    const QString title = tr("write File");
    const QString text = tr("Cannot open file:\n%1").arg(path);
    QCoreApplication* app = QCoreApplication::instance();
    // A message box needs a QApplication, unless a prompt hook stands in for it. A program with
    // only a QCoreApplication, or none, gets a log line instead.
    if (!app || (!modalPrompt::hasHook() && !qobject_cast<QApplication*>(app))) {
        KLOG_WARN("cannot open file {}", path);
        return;
    }
    // Title and text are captured by value because a queued call may run after this function has
    // returned.
    auto show = [title, text]() { modalPrompt::warning(nullptr, title, text, QMessageBox::Ok); };
    // Widgets belong to the application's thread: a call from there shows the box directly, one
    // from another thread posts it to that thread's event loop.
    if (QThread::currentThread() == app->thread())
        show();
    else
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection); // the worker does not wait
}
