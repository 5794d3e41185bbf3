#pragma once
// Helpers of the conversions through external programs: the private
// temporary folder, time bounds and output checks.

#include "common/outputTexts.h"
#include "platform/processRunner.h"

#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>

namespace convertTools {

// The per-user location under which "jivScan/tmpFiles" lies: the one set, or
// the user's cache folder. An empty text restores the default.
void setTmpBase(const QString& base);
QString tmpBase();

// <base>/jivScan/tmpFiles, each of the two folders made with mode 0700. Empty
// (error set) when one is a symbolic link, not a folder, or someone else's.
QString ensureTmpFolder(QString* error);
// <base>/jivScan/idCard, made and refused as ensureTmpFolder's: an identity
// card's front waits there for its back, apart from the output folder.
QString ensureCardFolder(QString* error);
// Its path, whether or not it is there.
QString cardFolder();
// One folder: made with mode 0700 when missing, refused as above.
bool ensurePrivateDir(const QString& path, QString* error);
// Empties <base>/jivScan/tmpFiles when it is there (the conversions' private
// copies): at the start for those an earlier run left, at the end for this
// run's. why goes to the log.
void sweepTmpFolder(const char* why);
// ensureTmpFolder has handed out the folder in this process.
bool tmpFolderUsed();

// Time bounds of the external programs, in milliseconds.
struct Bounds {
    int magickFixedMs = 120000;  // each ImageMagick run ...
    int magickPerPageMs = 60000; // ... plus this per page it handles
    int toolMs = 30000;          // Ghostscript and pdfinfo
};
void setBounds(const Bounds& bounds);
Bounds bounds();
int magickBound(int pages);

// The program's path as the runner will start it; empty when none is found.
QString findProgram(const QString& name);

// ImageMagick's environment: resource limits that fit one 1200-dpi page (a
// policy file in a private folder beside tmpFolder) and its scratch files in
// scratchFolder. Empty (error set) when the policy cannot be written.
QProcessEnvironment magickEnvironment(const QString& tmpFolder, const QString& scratchFolder, QString* error);

// Runs the ImageMagick tool (a name or the path findProgram gives) with env,
// within magickBound(pages), ended once *cancel is raised. Logs the command
// line, the tool's output under what and how a failed run ended; true for a
// clean run, otherwise *failure (when given) says why.
bool runMagick(const QString& tool, const QStringList& arguments, int pages, const QProcessEnvironment& env,
               const std::atomic<bool>* cancel = nullptr, const char* what = "magick.exe do",
               outputTexts::Why* failure = nullptr);

// Why a write into folder fails now, as a small probe written there finds
// (an outside program that failed to write says no more than that): the
// system's cause, None when the probe is written.
outputTexts::Cause writeCauseIn(const QString& folder);

// The program and its arguments as one line for the log.
QString commandLine(const QString& program, const QStringList& arguments);
// How a run ended, in words for the log.
QString outcomeText(const platform::ProcessResult& r);
// Why the program did not succeed, as r tells it.
outputTexts::Why programFailure(const QString& program, const platform::ProcessResult& r);

// "%" doubled, for names that ImageMagick or Ghostscript read as a format.
QString escapePercent(const QString& text);

// Every file exists and is not empty.
bool filesReady(const QVector<QString>& files);

// The pages the files hold: a PDF's (opened with password when it needs
// one) and a TIFF's own, one for any other file; -1 when the pages of one
// cannot be counted (a PDF another password protects).
int pagesIn(const QVector<QString>& files, const QString& password = QString());

// A converted picture is whole: the size its header gives is expected (when
// expected is valid) and its data runs to the format's end (JPEG end mark, PNG
// end chunk, BMP length from its header). Nothing is decoded.
bool pictureComplete(const QString& path, const QSize& expected = QSize());
// The size a picture's header gives; invalid when it cannot be read.
QSize pictureSize(const QString& path);
// A file whose first bytes show a picture (JPEG, PNG, BMP, TIFF) that the
// decoder cannot read (a TIFF: its first page).
// A JPEG is decoded at an eighth of its size.
bool pictureUnreadable(const QString& path);
// False for a JPEG file that ends before its last scan does (a decoder shows
// its missing part grey); true for every other file.
bool pictureFileComplete(const QString& path);
// A TIFF with exactly pages pages, each of which reads.
bool tiffComplete(const QString& path, int pages);

// Moves src to dst (rename, or copy and delete across file systems), over
// dst: for the program's own files only (a file of its private folder, a
// scanned page replaced by its enlargement). A new file in the output folder
// takes its name by JivScanNaming::placeFile.
bool moveReplacing(const QString& src, const QString& dst);

// The pages of the PDF at pdfPath as JPEG files at resolution dpi, made by
// Ghostscript and named beside it as <name>_<n>.jpg by the naming rule; the
// PDF goes once all are there. Empty, the PDF kept, on any failure; a raised
// *cancel ends the program.
QVector<QString> pdfToJpg(const QString& pdfPath, const QString& resolution,
                          const std::atomic<bool>* cancel = nullptr);
// The page count pdfinfo gives for the PDF at pdfPath; 0 when it fails or
// names none.
int pdfinfoPages(const QString& pdfPath, const std::atomic<bool>* cancel = nullptr);

// The name a document joined of a job's pages takes (suffix "pdf", "tif"):
// the job's base name, as a document the device made takes it; fallback when
// the job has none.
QString joinedName(const QString& jobName, const QString& suffix, const QString& fallback);

// Text for the user when a requested PDF password could not be applied.
QString pdfPasswordFailText(const QString& language);

// A PDF password longer than the PDF writer takes (pdfTools::kMaxPasswordBytes).
bool pdfPasswordTooLong(const QString& password);
// Text for the user when a scan asks for a PDF with a password that is too long.
QString pdfPasswordTooLongText(const QString& language);

} // namespace convertTools
