#pragma once
// PDF work done with libqpdf: encryption with a user's password, and PDFs made
// of JPEG files embedded unchanged. Output goes to a device (normally a
// QSaveFile), so nothing half written ever carries the real name.

#include <QString>
#include <QVector>

class QIODevice;

namespace pdfTools {

// Longest password (bytes of UTF-8) the PDFs are encrypted with: the common
// readers open no PDF of a longer one. A longer one is refused.
constexpr int kMaxPasswordBytes = 32;

// Reads the PDF at srcPath and writes it to out encrypted with AES-256 (R6);
// the password opens it as user and as owner. False (and error set; errnum,
// when given, to the errno of a write that failed) on failure.
bool encryptTo(const QString& srcPath, QIODevice* out, const QString& password, QString* error,
               int* errnum = nullptr);

// Reads the PDF at srcPath, opened with password, and writes it to out
// without encryption (for the program's own work in its private folder).
bool decryptTo(const QString& srcPath, QIODevice* out, const QString& password, QString* error);

// What the PDF at path asks of its reader.
enum class Protection {
    None,          // it opens without a password (plain, or with an empty user password)
    Password,      // it opens with password, and not without one
    OtherPassword, // it opens neither without a password nor with password
    Unreadable,    // no PDF that reads
};
Protection protectionOf(const QString& path, const QString& password);

// The PDF at path (one that opens without a password) encrypted as encryptTo
// does: a held temporary of a scan into itself, then named as it is to be
// (so no second temporary lies beside it), any other file in place (replaced
// once every byte is written). The protected file's path; empty (error set, errnum to the
// errno of the step that failed) when a step failed, and path stays as it was.
QString protect(const QString& path, const QString& password, QString* error, int* errnum);

// One page per JPEG file, in list order, each page the picture's size at dpi;
// the JPEG data is embedded as it is. Encrypted as above when password is set;
// error is "encryption refused" when libqpdf could not set that up (or the
// password is too long).
bool writeJpegPdf(const QVector<QString>& jpegs, QIODevice* out, int dpi, const QString& password,
                  QString* error, int* errnum = nullptr);

// Width, height and colour components from a JPEG file's frame header.
struct JpegInfo {
    int width = 0;
    int height = 0;
    int components = 0;
    bool adobe = false; // Adobe marker: CMYK data is stored inverted
};
bool readJpegInfo(const QString& path, JpegInfo* info);

// Pages of the PDF at path (opened with password when set); -1 when it does not open.
int pageCount(const QString& path, const QString& password = QString());

// Tests: the next encryption fails as if libqpdf had refused it.
void failNextEncryptionForTests();

} // namespace pdfTools
