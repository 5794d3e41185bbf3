#pragma once
// The 1200-dpi enlargement of scanned pages: every page made twice as large
// by ImageMagick and written as the asked format beside the scans. A failure
// leaves the scanned pages where they are and says why.

#include "common/outputTexts.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>

class pageEnlargement
{
public:
    struct Request {
        QVector<QString> pages; // the scanned pages in scan order
        QString dstFolder;      // where the enlarged pages of "jpg", "bmp" and "png" go
        // "pdf", "tif", "jpg", "bmp" or "png"; anything else is refused
        QString to;
        QString password; // of the PDF; empty for none
        // The job's base name a joined PDF or TIFF takes (convertTools::joinedName).
        QString jobName;
        QString language; // of the notes
        // Raised: a running program is ended.
        const std::atomic<bool>* cancel = nullptr;
    };

    struct Result {
        bool done = false;
        // The files to deliver; on a failure the scanned pages, kept.
        QVector<QString> outputs;
        outputTexts::Why failure{outputTexts::Reason::IncompletePage, QStringLiteral("mogrify")};
        outputTexts::Cause cause = outputTexts::Cause::None; // a write's own, when one failed
        bool tellFailure = true; // false when a note below told it already
        // With the failure PdfNotWritten: its password could not be applied.
        bool passwordRefused = false;
        QStringList notes;
        // The document the pages were joined into (PDF, TIFF), and how many.
        QString joined;
        int joinedPages = 0;
    };

    explicit pageEnlargement(Request request);
    // Runs the enlargement once; the copies of a PDF's pages with a password
    // do not stay behind, whatever the outcome.
    Result run();

private:
    // Programs, private folders, magick settings and copies of the pages.
    bool prepare();
    // The enlarged pages as the asked format; false with the result's failure set.
    bool toPdf();
    bool toTiff();
    bool toJpeg();
    bool toPicture();
    // The scans give way to the document joined of them; listed is the file
    // the outputs name. True.
    bool joinedInto(const QString& document, const QString& listed);
    // Every page twice as large, at 1200 dpi, written as outDir/pNNNN.<suffix>;
    // empty unless mogrify succeeded and every page is there, whole and of
    // twice the scanned size.
    QVector<QString> enlarge(const QString& suffix, const QString& quality);
    // A program that ended with an error may have met a write error in
    // folder: the system's cause, as a write there meets it now.
    void noteWriteCause(const QString& folder);

    const Request req;
    Result res;
    QString mogrify;
    QString convert;
    QString tmp;
    QString inDir;
    QString outDir;
    QString workDir;
    QProcessEnvironment env;
    QStringList copies;
    QFileInfo first;
    QString folder;
    int pages = 0;
    // Set when the copies must not stay (the pages of a PDF with a password).
    QString privateCopies;
};
