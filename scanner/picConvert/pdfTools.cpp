/*
 * Builds and reads PDFs through libqpdf and streams each result to a Qt device. PDFs that may take
 * a password go through writeTo, which wraps the device in a DevicePipeline and calls
 * applyPassword when a password is set; decryptTo drives a QPDFWriter of its own to drop the
 * encryption. Exceptions of these steps are caught in the functions that start them and come out
 * as false, -1, an empty path or a Protection value. Outside protect, the caller opens and commits
 * the device, and a failed call may have left part of a PDF in it.
 */
#include "picConvert/pdfTools.h"

#include "common/saveFile.h"
#include "jivscannaming.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace pdfTools {

namespace {

// Armed by failNextEncryptionForTests and taken back by the exchange in applyPassword, so one
// encryption fails and the next goes on as usual.
std::atomic<bool> g_failNextEncryption{false};

// A write of the PDF that failed, with the errno it left.
class WriteError : public std::runtime_error
{
public:
    // The errno travels in the exception because libqpdf's own calls lie between the failed write
    // and the catch that reports it.
    explicit WriteError(int e) : std::runtime_error("writing the PDF failed"), errnum(e) {}
    int errnum;
};

// Hands libqpdf's output to a Qt device.
class DevicePipeline : public Pipeline
{
public:
    explicit DevicePipeline(QIODevice* device) : Pipeline("output device", nullptr), m_device(device) {}

    void write(unsigned char const* data, size_t len) override
    {
        // A device may take fewer bytes than offered: of 4096 bytes with 1000 taken, the next
        // round offers the remaining 3096.
        while (len > 0) {
            // Cleared first, so a device that fails without setting errno gives 0 and not a
            // leftover of some earlier call.
            errno = 0;
            const qint64 n = m_device->write(reinterpret_cast<const char*>(data), qint64(len));
            // Zero counts as a failure too; otherwise a device that takes nothing would keep this
            // loop running forever.
            if (n <= 0)
                throw WriteError(errno);
            data += n;
            len -= size_t(n);
        }
    }
    // Nothing is buffered here, and flushing or committing the device stays with the code that
    // opened it.
    void finish() override {}

private:
    // Not owned; it has to stay open until the QPDFWriter has finished.
    QIODevice* m_device;
};

// The error of a failed step: its text, and the errno of a failed write.
void failed(const std::exception& e, QString* error, int* errnum)
{
    if (error)
        *error = QString::fromLocal8Bit(e.what());
    if (errnum) {
        // Only a failed device write carries an errno. Errors of libqpdf itself give 0, so a
        // caller can tell a full disk from a broken PDF.
        const auto* write = dynamic_cast<const WriteError*>(&e);
        *errnum = write ? write->errnum : 0;
    }
}

// The password's bytes, wiped when done.
class SecretBytes
{
public:
    explicit SecretBytes(const QString& text) : m_bytes(text.toUtf8()) {}
    ~SecretBytes() { m_bytes.fill('\0'); }
    const char* data() const { return m_bytes.constData(); }
    // Counts UTF-8 bytes, not characters: 31 ASCII letters and one "é" make 33 bytes, which
    // applyPassword refuses at its limit of 32.
    int size() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
};

// libqpdf could not set up the encryption.
class EncryptionError : public std::runtime_error
{
public:
    EncryptionError() : std::runtime_error("encryption refused") {}
};

// Must run before writer.write(). Its refusals are thrown as EncryptionError, whose fixed text
// reaches the caller through failed(); jpegsToPdf compares that text to recognise a refused
// password, so the two must change together.
void applyPassword(QPDFWriter& writer, const QString& password)
{
    if (g_failNextEncryption.exchange(false))
        throw EncryptionError();
    SecretBytes secret(password);
    // The common readers refuse the right password when it is longer.
    if (secret.size() > kMaxPasswordBytes)
        throw EncryptionError();
    try {
        // Same password as owner password: an empty owner password would open the file without one.
        writer.setR6EncryptionParameters(secret.data(), secret.data(), true, true, true, true, true, true,
                                         qpdf_r3p_full, true);
    } catch (const std::exception&) {
        throw EncryptionError();
    }
}

// Writes pdf to out, encrypted when password is set.
void writeTo(QPDF& pdf, QIODevice* out, const QString& password)
{
    QPDFWriter writer(pdf);
    // The writer keeps a bare pointer to this pipeline, so write() has to run while both are in
    // scope. A refused password throws before write(), leaving the device without a byte.
    DevicePipeline pipeline(out);
    writer.setOutputPipeline(&pipeline);
    if (!password.isEmpty())
        applyPassword(writer, password);
    writer.write();
}

std::string localPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// PDF numbers have no exponent form and need a dot as decimal sign; the 'f' format gives both
// whatever the locale. 595.2 becomes "595.2000".
QString realText(double value)
{
    return QString::number(value, 'f', 4);
}

} // namespace

void failNextEncryptionForTests()
{
    g_failNextEncryption = true;
}

bool encryptTo(const QString& srcPath, QIODevice* out, const QString& password, QString* error, int* errnum)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(localPath(srcPath).c_str());
        // An empty password would make writeTo produce an unencrypted copy and report success;
        // throwing sends it down the common failure path instead.
        if (password.isEmpty())
            throw std::runtime_error("no password to apply");
        // libqpdf fetches stream data from srcPath while it writes, so out must not write over
        // that same file.
        writeTo(pdf, out, password);
        return true;
    } catch (const std::exception& e) {
        failed(e, error, errnum);
    }
    return false;
}

bool decryptTo(const QString& srcPath, QIODevice* out, const QString& password, QString* error)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        const SecretBytes secret(password);
        pdf.processFile(localPath(srcPath).c_str(), secret.data());
        QPDFWriter writer(pdf);
        DevicePipeline pipeline(out);
        writer.setOutputPipeline(&pipeline);
        // QPDFWriter keeps the source's encryption by default; without this call the copy would
        // still ask for the password.
        writer.setPreserveEncryption(false);
        writer.write();
        return true;
    } catch (const std::exception& e) {
        failed(e, error, nullptr);
    }
    return false;
}

// Tries to open the file without a password first and with the given one second, and reads the
// answer from the error code of the attempt that failed.
Protection protectionOf(const QString& path, const QString& password)
{
    // without a password libqpdf tries the empty one, as a reader does
    const auto opens = [&path](const char* tried) {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(localPath(path).c_str(), tried);
    };
    try {
        try {
            opens(nullptr);
            return Protection::None;
        } catch (const QPDFExc& e) {
            // Rethrown to the outer catch, which sorts it. An encrypted file with no password
            // given ends there as OtherPassword, a damaged one as Unreadable; only a password
            // error with a password at hand goes on to the second attempt.
            if (e.getErrorCode() != qpdf_e_password || password.isEmpty())
                throw;
        }
        const SecretBytes secret(password);
        opens(secret.data());
        return Protection::Password;
    } catch (const QPDFExc& e) {
        return e.getErrorCode() == qpdf_e_password ? Protection::OtherPassword : Protection::Unreadable;
    } catch (const std::exception&) {
        return Protection::Unreadable;
    }
}

namespace {
// ReplacedFile's commit only tells success, and the file keeps its path, so that path is what
// encryptInto returns.
QString commitOf(ReplacedFile& out, const QString& path)
{
    return out.commit() ? path : QString();
}


// Writes the PDF at path encrypted into out and commits it; the committed
// path, or empty with error and errnum set.
template <class Target>
QString encryptInto(Target& out, const QString& path, const QString& password, QString* error, int* errnum)
{
    // With an errno of 0 the error text is left alone, since strerror(0) would describe a success.
    const auto fail = [&](int e) {
        *errnum = e;
        if (error && e)
            *error = QString::fromLocal8Bit(strerror(e));
        return QString();
    };
    if (!out.open())
        return fail(out.error());
    // encryptTo has already filled error and errnum. Returning without a commit leaves the file at
    // path as it was, as out takes its place only at the commit below.
    if (!encryptTo(path, &out.device(), password, error, errnum))
        return QString();
    const QString made = commitOf(out, path);
    return made.isEmpty() ? fail(out.error()) : made;
}

// Writes bytes over the file at path from its start, whole and synced; the
// errno of the step that failed, else 0.
int overwrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Truncation empties the file at once, so the caller must hold the old contents in memory to
    // be able to put them back.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return errno ? errno : EIO;
    errno = 0;
    // flush() hands Qt's buffer to the system before fsync, which only covers what the system
    // already has. A failure without an errno becomes EIO, because 0 means success here.
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0)
        return errno ? errno : EIO;
    return 0;
}

// A held temporary encrypted into itself, then given its name: no second
// partial file ever lies beside it. On failure it holds its plain bytes again.
QString protectHeld(const QString& path, const QString& password, QString* error, int* errnum)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        *errnum = errno ? errno : EIO;
        if (error)
            *error = in.errorString();
        return QString();
    }
    // Needed to the end: the QPDF below reads from this buffer without copying it, and it is the
    // only source for restoring the file after a failed overwrite.
    const QByteArray plain = in.readAll();
    in.close();
    // The whole encrypted PDF is made in memory before the file is touched, so a refusal by
    // libqpdf leaves the file unchanged.
    QByteArray encrypted;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile(localPath(path).c_str(), plain.constData(), size_t(plain.size()));
        if (password.isEmpty())
            throw std::runtime_error("no password to apply");
        QBuffer buffer(&encrypted);
        buffer.open(QIODevice::WriteOnly);
        writeTo(pdf, &buffer, password);
    } catch (const std::exception& e) {
        failed(e, error, errnum);
        return QString();
    }
    // The errno of this first failure is the one reported, even when putting the plain bytes back
    // fails as well.
    const int written = overwrite(path, encrypted);
    if (written != 0) {
        *errnum = written;
        if (error)
            *error = QString::fromLocal8Bit(strerror(written));
        if (overwrite(path, plain) != 0)
            qWarning("held file %s lost its plain bytes", qPrintable(path));
        return QString();
    }
    // Comes after the overwrite, so the final name is given to a file that is already encrypted.
    const JivScanNaming::Placed placed = JivScanNaming::placeHeld(path);
    if (placed.path.isEmpty()) {
        *errnum = placed.error;
        if (error)
            *error = QString::fromLocal8Bit(strerror(placed.error));
    }
    return placed.path;
}

} // namespace

QString protect(const QString& path, const QString& password, QString* error, int* errnum)
{
    // The helpers write through errnum without checking it, so a caller's null is replaced by this
    // local.
    int unused = 0;
    if (!errnum)
        errnum = &unused;
    *errnum = 0;
    if (!JivScanNaming::isHeld(path)) {
        ReplacedFile out(path);
        return encryptInto(out, path, password, error, errnum);
    }
    return protectHeld(path, password, error, errnum);
}

bool readJpegInfo(const QString& path, JpegInfo* info)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Both readers return false at the end of the file, so a JPEG cut off inside its headers is
    // refused.
    auto byte = [&file](int* value) {
        char c = 0;
        if (!file.getChar(&c))
            return false;
        *value = quint8(c);
        return true;
    };
    // JPEG stores its numbers high byte first: 0x09 0xB0 is 9 * 256 + 176 = 2480.
    auto word = [&byte](int* value) {
        int hi = 0, lo = 0;
        if (!byte(&hi) || !byte(&lo))
            return false;
        *value = (hi << 8) | lo;
        return true;
    };

    int b0 = 0, b1 = 0;
    if (!byte(&b0) || !byte(&b1) || b0 != 0xFF || b1 != 0xD8)
        return false;
    // Filled step by step and copied to info only on success, so a refused file leaves the
    // caller's values alone.
    JpegInfo result;
    for (;;) {
        int marker = 0;
        if (!byte(&marker))
            return false;
        if (marker != 0xFF)
            return false;
        // A marker may be preceded by any number of 0xFF fill bytes: FF FF C0 is read as marker
        // C0.
        do {
            if (!byte(&marker))
                return false;
        } while (marker == 0xFF);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length
        if (marker == 0xD9 || marker == 0xDA)
            break; // end of image or start of scan: the frame header came before
        int length = 0;
        if (!word(&length) || length < 2)
            return false;
        // The length counts its own two bytes, which are already read. At position 22 with length
        // 17 the next segment starts at 22 + 17 - 2 = 37.
        const qint64 next = file.pos() + length - 2;
        // C4, C8 and CC lie within the range of frame markers but stand for Huffman tables, a
        // reserved code and arithmetic coding conditions, which hold no picture size.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            int precision = 0;
            if (!byte(&precision) || !word(&result.height) || !word(&result.width) || !byte(&result.components))
                return false;
            // writeJpegPdf declares 8 bits per component for each image, so other precisions
            // cannot be embedded.
            if (precision != 8)
                return false;
        } else if (marker == 0xEE && length >= 7) {
            const QByteArray tag = file.read(5);
            result.adobe = tag == QByteArrayLiteral("Adobe");
        }
        // Jumps by the stated length however much of the segment was read, so no branch above
        // needs to consume it fully.
        if (!file.seek(next))
            return false;
    }
    // A file without a frame header still has its zeros here and is refused, as are component
    // counts writeJpegPdf has no colour space for.
    if (result.width <= 0 || result.height <= 0 ||
        (result.components != 1 && result.components != 3 && result.components != 4))
        return false;
    *info = result;
    return true;
}

bool writeJpegPdf(const QVector<QString>& jpegs, QIODevice* out, int dpi, const QString& password,
                  QString* error, int* errnum)
{
    if (jpegs.isEmpty() || dpi <= 0) {
        if (error)
            *error = QStringLiteral("nothing to write");
        return false;
    }
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.emptyPDF();
        QPDFPageDocumentHelper pages(pdf);
        for (const QString& path : jpegs) {
            JpegInfo info;
            // The headers of all files are checked before writeTo runs, so one unusable file fails
            // the call before anything reaches the device.
            if (!readJpegInfo(path, &info)) {
                if (error)
                    *error = QStringLiteral("not a usable JPEG file: %1").arg(path);
                return false;
            }
            // PDF lengths are in points, 72 to the inch: 2480 pixels at 300 dpi give 2480 * 72 /
            // 300 = 595.2 points.
            const double w = info.width * 72.0 / dpi;
            const double h = info.height * 72.0 / dpi;

            QPDFObjectHandle image = pdf.newStream();
            QPDFObjectHandle dict = image.getDict();
            dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
            dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
            dict.replaceKey("/Width", QPDFObjectHandle::newInteger(info.width));
            dict.replaceKey("/Height", QPDFObjectHandle::newInteger(info.height));
            dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
            const char* space = info.components == 1 ? "/DeviceGray"
                                : info.components == 3 ? "/DeviceRGB"
                                                       : "/DeviceCMYK";
            dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(space));
            // Turns each of the four inks around when the page is drawn, which leaves the JPEG
            // data itself untouched.
            if (info.components == 4 && info.adobe)
                dict.replaceKey("/Decode", QPDFObjectHandle::parse("[1 0 1 0 1 0 1 0]"));
            // read from the file while the PDF is written: one page in memory at a time
            image.replaceStreamData(QUtil::file_provider(localPath(path)), QPDFObjectHandle::newName("/DCTDecode"),
                                    QPDFObjectHandle::newNull());

            // An image is drawn into a square of one by one unit; the cm matrix stretches that
            // square to the full page.
            const QString content = QStringLiteral("q\n%1 0 0 %2 0 0 cm\n/Im0 Do\nQ\n").arg(realText(w), realText(h));
            QPDFObjectHandle contents = pdf.newStream(content.toStdString());

            QPDFObjectHandle page = QPDFObjectHandle::parse(
                QStringLiteral("<< /Type /Page /MediaBox [0 0 %1 %2] /Resources << /XObject << >> >> >>")
                    .arg(realText(w), realText(h))
                    .toStdString());
            page.getKey("/Resources").getKey("/XObject").replaceKey("/Im0", image);
            page.replaceKey("/Contents", contents);
            // false appends the page at the end, which keeps the order of the list.
            pages.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
        }
        // The JPEG files are opened again here to copy their data, so they must stay in place
        // until this returns.
        writeTo(pdf, out, password);
        return true;
    } catch (const std::exception& e) {
        failed(e, error, errnum);
    }
    return false;
}

int pageCount(const QString& path, const QString& password)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        const SecretBytes secret(password);
        // A null pointer makes libqpdf open the file as one without a password.
        pdf.processFile(QFile::encodeName(path).constData(), password.isEmpty() ? nullptr : secret.data());
        return int(QPDFPageDocumentHelper(pdf).getAllPages().size());
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace pdfTools
