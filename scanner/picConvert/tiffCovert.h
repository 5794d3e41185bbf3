#pragma once
// The program's own converter between scanned files and the files the user
// asked for: TIFF pages to numbered JPEG files, TIFF pages as images, and a
// list of pictures (or the pages of one TIFF) into one PDF. Each caller makes
// a short-lived object for one conversion; operations work on their arguments.

#include <QImage>
#include <QObject>
#include <QPageSize>
#include <QString>
#include <QVector>

class tiffCovert : public QObject
{
    Q_OBJECT

public:
    explicit tiffCovert(QObject* parent = nullptr);

    // scan.tif -> scan_1.jpg, scan_2.jpg, ... beside it (names by the naming
    // rule); true only when every page was read and saved.
    bool covertTiffToJpg(QVector<QString> srcPaths, QVector<QString>& jpgPaths);
    QImage getTiffSinglePic(QString path, int index, bool readAll);
    QVector<QImage> getTiffVecQimage(QString path);

    // One PDF named after the first source by the naming rule; pdfPath
    // receives its path.
    bool picToPdf(QVector<QString> srcPaths, QString& pdfPath, QString oriSize);
    // As above; a non-empty password encrypts the PDF (AES-256, user password).
    // When that fails no PDF is written, false is returned and passwordFailed() is true.
    // name, when given, is the PDF's name in the pages' folder (else the first page's, as .pdf).
    bool picToPdf(QVector<QString> srcPaths, QString& pdfPath, QString oriSize, const QString& password,
                  const QString& name = QString());

    // JPEG files unchanged into one new PDF named as pdfPath by the naming
    // rule (never over another file), each page the picture's size at dpi;
    // made (when given) receives its path.
    bool jpegsToPdf(const QVector<QString>& jpegs, const QString& pdfPath, int dpi, const QString& password,
                    QString* made = nullptr);

    // No conversion takes place: false, files unchanged.
    bool jpegScale(QVector<QString> srcPaths, int scale);
    bool tiffScale(QVector<QString> srcPaths, QString& dstPath, int scale);
    bool picToPdfScale(QVector<QString> srcPaths, QString& dstPath, int scale);

    void delFiles(QVector<QString> paths);

    // PDF page size for an original-size value ("letter", "legal", "a5", "b5"; else A4).
    static QPageSize pageSizeFor(const QString& oriSize);

    bool passwordFailed() const { return m_passwordFailed; }
    // errno of the write that failed the last jpegsToPdf; 0 when none did.
    int writeError() const { return m_writeError; }

private:
    void showWriteWarning(const QString& path);

    bool m_passwordFailed = false; // outcome of the last PDF written
    int m_writeError = 0;
};
