#pragma once
// What the user is told when scanned or pushed files could not all be made or
// saved: the cause in plain words, the pages kept and where. One text per
// language: "english", "russian", anything else Chinese.

#include <QString>
#include <QStringList>

namespace outputTexts {

enum class Cause {
    None,        // nothing more to say than the device's own message
    NoSpace,     // the disk is full
    NotWritable, // the folder cannot be written
    NameTooLong, // the file name is too long for the file system
    CutShort,    // the transfer broke off before the file was complete
};
// Any other errno of a failed write is the cause Cause(kErrnoCause + errno),
// said as errnoText says it.
constexpr int kErrnoCause = 1000;

// Why a conversion of the scanned pages failed.
enum class Reason {
    PageNotConverted,   // a page could not be read or written in the asked format
    PdfNotWritten,      // the PDF could not be written
    PdfNotSplit,        // the device's PDF could not be split into pages
    TiffNotSplit,       // the device's TIFF could not be split into pages
    UnknownFormat,      // the asked format is not one the program makes
    ProgramMissing,     // the outside program is not installed
    TmpFolderRefused,   // the private temporary folder could not be prepared
    PagesNotCopied,     // the pages could not be copied for the outside program
    ProgramNotStarted,  // the outside program did not start
    ProgramTimedOut,    // the outside program was killed after its time bound
    ProgramCancelled,   // the outside program was ended by a cancel
    ProgramCrashed,     // the outside program crashed
    ProgramExitCode,    // the outside program exited with a code other than 0
    IncompletePage,     // the outside program wrote a page that is not whole
    PdfPagesMissing,    // the PDF made has not every page
    IncompleteTiff,     // the outside program wrote a TIFF that is not whole
    TiffNotPlaced,      // the TIFF could not be put in the output folder
    PageNotPlaced,      // a page could not be put in the output folder
    ScalingUnavailable, // scaling to 1200 dpi is not available
};

// A reason, with the outside program it names and its exit code where it names them.
struct Why {
    Why(Reason r, const QString& p = QString(), int code = 0)
        : reason(r)
        , program(p)
        , exitCode(code)
    {
    }
    Reason reason;
    QString program;
    int exitCode;
};

// The reason in plain words.
QString reasonText(const QString& language, const Why& why);

// The cause in plain words; empty for None.
QString causeText(const QString& language, Cause cause);

// The errno of a failed write in plain words: the program's own for the
// usual ones, else the system's words for it after "write error"; without
// an errno (0), that the file could not be written.
QString errnoText(const QString& language, int error);

// A cause of the computer's own in plain words, naming the folder it concerns
// (a full disk, a folder that cannot be written); empty for None.
QString causeInFolderText(const QString& language, Cause cause, const QString& folder);

// The cause a library result's ErrorDetails names, if any.
Cause causeOfDetails(const QString& details);

// The cause of a failed file write into folder (errno as the write left it):
// a full disk or a name too long; a folder gone (as ENOENT); an errno
// errnoText has words for; a folder that cannot be written; else the errno's
// own (kErrnoCause); None without an errno.
Cause causeOfWrite(const QString& folder, int error);

// Appended to a scan error after some pages had arrived: how many were saved,
// where, and the cause when there is one.
QString pagesKeptText(const QString& language, int pages, const QString& folder, Cause cause);

// A conversion of the scanned pages that failed: what was asked, what went
// wrong (and the computer's cause, when there is one), and that the pages
// were kept (how many, unless pages is negative: not known, and where).
QString conversionFailedText(const QString& language, const QString& what, const Why& why, int pages,
                             const QString& folder, Cause cause = Cause::None);

// Files the user asked to protect by password that are saved without it: their
// names (the first five, then "…"), the cause when there is one, and the folder.
QString notProtectedText(const QString& language, const QStringList& fileNames, const QString& folder,
                         Cause cause = Cause::None);

// An encrypted PDF asked without a password: the PDF is not protected.
QString noPasswordText(const QString& language);

// A scan gave more files than the one result its format makes: all of them
// (named as notProtectedText names them) are kept in folder and shown.
// sent (when above the names' count) is the number of files that arrived;
// joinedPages of them (when above 1) were pages joined into the document
// joinedInto (a file name), which is what makes the count smaller.
QString severalFilesText(const QString& language, const QStringList& fileNames, const QString& folder,
                         int sent = -1, int joinedPages = 0, const QString& joinedInto = QString());

// Files the device announced but sent empty or not at all: their places among
// the sent files it sent, and the folder they were not saved in.
QString missedFilesText(const QString& language, const QList<int>& places, int sent, const QString& folder);
// Files that arrived with their picture cut short (by their places).
QString endsEarlyText(const QString& language, const QList<int>& places, const QString& folder);

// PDFs the device protected with a password other than the user's, kept as
// they came: their names (as notProtectedText gives them) and the folder.
QString otherPasswordText(const QString& language, const QStringList& fileNames, const QString& folder);

// The two sides of an identity card could not be joined; they were kept.
QString idJoinFailedText(const QString& language, const QString& folder);
// The joined card did not take its name: its sides were kept in its place.
QString idSidesKeptText(const QString& language, const QString& folder);
// The identity card's back side was not scanned: its front alone was kept in
// folder, or, when keptIn names another folder, in keptIn, as folder could
// not take it (cause); a folder gone (cause ENOENT) was made again for it.
QString idFrontKeptText(const QString& language, const QString& folder, const QString& keptIn = QString(),
                        Cause cause = Cause::None);
// The identity card's back side was scanned but did not arrive (refused,
// cancelled, failed or empty): its front alone was kept, as above.
QString idBackMissingText(const QString& language, const QString& folder, const QString& keptIn = QString(),
                          Cause cause = Cause::None);
// The card's back side arrived but could not be written; its front was kept, as above.
QString idBackNotSavedText(const QString& language, const QString& folder, const QString& keptIn = QString(),
                           Cause cause = Cause::None);
// The card's front side brought nothing: no card was saved.
QString idFrontMissingText(const QString& language);
// The notes a job's end left as the program closed, shown at the next start.
QString unseenNotesText(const QString& language, const QString& notes);
// A side of the identity card (its front, else its back) arrived with its picture cut short.
QString idSideEndsEarlyText(const QString& language, bool front);

// Scanned pictures that do not decode: their names (as notProtectedText
// names them), kept as they came in folder.
QString notDecodedText(const QString& language, const QStringList& fileNames, const QString& folder);

// Scanned files that could not take their names in folder: their names (as
// notProtectedText names them) and the cause.
QString notSavedText(const QString& language, const QStringList& fileNames, const QString& folder, Cause cause);

// A pushed file that could not be saved: its name, the folder and the cause.
QString pushFailedText(const QString& language, const QString& fileName, const QString& folder, Cause cause);

// Characters taken out of a file-name prefix (a name, never a path): the
// refused ones, as JivScanNaming::cleanPrefix lists them (" " named as the
// blanks at its ends).
QString prefixRefusedText(const QString& language, const QStringList& refused);

// A scan area that leaves nothing of the scanned page: the page was kept uncut.
QString cropOutsideText(const QString& language);

// A cancel the device did not answer: the scan stopped here, the device may
// still hold the job.
QString cancelUnansweredText(const QString& language);

// The device went on scanning after every cancel the program sent.
QString cancelRefusedText(const QString& language);

// The device finished the scan after its cancel (refused, or taken too
// late): its pages were kept in folder.
QString finishedAfterCancelText(const QString& language, const QString& folder);

// No scan was started: the output folder cannot take a file (cause, as
// causeOfWrite gives it), so a page scanned into it would be lost.
QString folderNotReadyText(const QString& language, const QString& folder, Cause cause);

// The cause that keeps folder from taking a scanned file: a folder missing
// is made first; then a file is made and written there, and removed. None
// when it can.
Cause folderReadiness(const QString& folder);

} // namespace outputTexts
