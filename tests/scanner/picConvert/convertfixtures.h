#pragma once
// Fixtures of the conversion tests: pictures, multi-page TIFF files, PDF
// inspection with pdfinfo and libqpdf, stand-in programs and a log capture.

#include <QBuffer>
#include <QColor>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QVector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>

namespace convertfixtures {

inline QColor pageColour(int k)
{
    return QColor::fromHsv((k * 47) % 360, 200, 220);
}

// A JPEG page of its own size and colour.
// A small JPEG page in page k's colour, as a device sends it.
inline QByteArray jpegBytes(int k)
{
    QImage image(40 + k, 60, QImage::Format_RGB32);
    image.fill(pageColour(k));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpg", 90);
    return bytes;
}

inline bool makeJpeg(const QString& path, QSize size, const QColor& colour = Qt::darkCyan, bool gray = false)
{
    QImage image(size, gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "jpg", 90);
}

// Pages numbered 1..count in folder, page k (20 + k) pixels wide.
inline QVector<QString> makePages(const QString& folder, const QString& prefix, int count, int height = 30)
{
    QVector<QString> pages;
    for (int k = 1; k <= count; ++k) {
        const QString path = folder + QLatin1Char('/') + prefix + QLatin1Char('_') + QString::number(k) + ".jpg";
        if (!makeJpeg(path, QSize(20 + k, height), pageColour(k)))
            return {};
        pages.append(path);
    }
    return pages;
}

// A multi-page baseline TIFF (uncompressed RGB, one strip a page): Qt's own
// TIFF writer writes single pages only.
inline bool makeTiff(const QString& path, const QVector<QImage>& pages)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("II", 2);
    out << quint16(42) << quint32(8);
    quint32 offset = 8;
    for (int i = 0; i < pages.size(); ++i) {
        const QImage rgb = pages.at(i).convertToFormat(QImage::Format_RGB888);
        const quint32 w = quint32(rgb.width()), h = quint32(rgb.height());
        const quint16 entries = 10;
        const quint32 ifdSize = 2 + entries * 12 + 4;
        const quint32 bpsOffset = offset + ifdSize;
        const quint32 dataOffset = bpsOffset + 6;
        const quint32 dataSize = w * h * 3;
        const quint32 next = (i + 1 < pages.size()) ? dataOffset + dataSize + (dataSize & 1) : 0;
        auto entry = [&out](quint16 tag, quint16 type, quint32 count, quint32 value) {
            out << tag << type << count;
            if (type == 3 && count == 1)
                out << quint16(value) << quint16(0);
            else
                out << value;
        };
        out << entries;
        entry(256, 4, 1, w);         // width
        entry(257, 4, 1, h);         // length
        entry(258, 3, 3, bpsOffset); // bits per sample
        entry(259, 3, 1, 1);         // no compression
        entry(262, 3, 1, 2);         // RGB
        entry(273, 4, 1, dataOffset);
        entry(277, 3, 1, 3);
        entry(278, 4, 1, h);
        entry(279, 4, 1, dataSize);
        entry(284, 3, 1, 1);
        out << next;
        out << quint16(8) << quint16(8) << quint16(8);
        for (quint32 y = 0; y < h; ++y)
            out.writeRawData(reinterpret_cast<const char*>(rgb.constScanLine(int(y))), int(w * 3));
        if (dataSize & 1)
            out << quint8(0);
        offset = next;
    }
    return file.error() == QFile::NoError;
}

inline QVector<QImage> tiffPages(int count, QSize first = QSize(30, 20))
{
    QVector<QImage> pages;
    for (int k = 1; k <= count; ++k) {
        QImage image(first.width() + k - 1, first.height(), QImage::Format_RGB32);
        image.fill(pageColour(k));
        pages.append(image);
    }
    return pages;
}

// Pages of a TIFF file as Qt's reader sees them (sizes, in order).
inline QVector<QSize> tiffSizes(const QString& path)
{
    QVector<QSize> sizes;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const int n = reader.imageCount();
    for (int k = 1; k <= n; ++k) {
        const QImage page = reader.read();
        reader.jumpToImage(k);
        sizes.append(page.size());
    }
    return sizes;
}

struct Run {
    int exitCode = -1;
    QString output;
};

inline Run runProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Run r;
    if (!p.waitForStarted(10000) || !p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(1000);
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

// Page count as the real pdfinfo reports it; -1 when pdfinfo refuses the file.
inline int pdfinfoPages(const QString& path)
{
    const Run r = runProgram(QStringLiteral("pdfinfo"), {path});
    if (r.exitCode != 0)
        return -1;
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(r.output);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Media box sizes in points, page by page, read with libqpdf.
inline QVector<QSizeF> pdfPageSizes(const QString& path, const char* password = nullptr)
{
    QVector<QSizeF> sizes;
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(QFile::encodeName(path).constData(), password);
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        const QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
        sizes.append(QSizeF(box.urx - box.llx, box.ury - box.lly));
    }
    return sizes;
}

// True when libqpdf opens the file with this password (null: none).
inline bool qpdfOpens(const QString& path, const char* password)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(path).constData(), password);
        QPDFPageDocumentHelper(pdf).getAllPages();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The PDF at path encrypted in place (AES-256) with these user and owner
// passwords, as a device may deliver it; an empty user password opens it
// without one.
inline bool encryptPdfAs(const QString& path, const char* user, const char* owner)
{
    const QString encrypted = path + QStringLiteral(".enc");
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(path).constData());
        QPDFWriter writer(pdf, QFile::encodeName(encrypted).constData());
        writer.setR6EncryptionParameters(user, owner, true, true, true, true, true, true, qpdf_r3p_full, true);
        writer.write();
    } catch (const std::exception&) {
        return false;
    }
    return QFile::remove(path) && QFile::rename(encrypted, path);
}

// A shell script standing in for an external program.
inline QString standIn(const QString& folder, const QString& name, const QString& body)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Every log line of the program while alive.
class LogCapture
{
public:
    LogCapture()
    {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(m_stream);
        m_oldDefault = spdlog::default_logger();
        spdlog::drop("file_logger");
        auto file = std::make_shared<spdlog::logger>("file_logger", sink);
        file->set_level(spdlog::level::trace);
        spdlog::register_logger(file);
        // the same lines go to both loggers: only the file logger's are kept
        auto console = std::make_shared<spdlog::logger>("capture_console");
        console->set_level(spdlog::level::trace);
        spdlog::set_default_logger(console);
    }
    ~LogCapture()
    {
        spdlog::drop("file_logger");
        spdlog::set_default_logger(m_oldDefault);
    }
    QString text() const { return QString::fromStdString(m_stream.str()); }

private:
    std::ostringstream m_stream;
    std::shared_ptr<spdlog::logger> m_oldDefault;
};

inline QByteArray readAllFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QStringList fileNames(const QVector<QString>& paths)
{
    QStringList names;
    for (const QString& p : paths)
        names << QFileInfo(p).fileName();
    return names;
}

} // namespace convertfixtures
