#pragma once
// File naming and placement: the one rule by which the library and the
// program give a new file its name. A name is fitted to the file system's
// limit first, then claimed in its folder without replacing anything there.

#include "jivmfpcomm_global.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QFile;

namespace JivScanNaming {

// Longest file name (bytes) most file systems hold.
constexpr int kNameMax = 255;

// A device-supplied name as a file name: its last path component ("/" and "\"
// both split) without control and invisible format characters (bidi
// controls, line and paragraph separators); empty when nothing usable
// remains ("", ".", "..").
JIVMFPCOMM_EXPORT QString safeFileName(const QString& deviceName);

// A file-name prefix from the user, a template or the configuration: "/",
// "\", "..", control and invisible format characters (bidi controls, line
// and paragraph separators) removed, and leading dots and blanks, so the
// name is never hidden, and trailing blanks. refused (when given) receives
// the refused characters, each once ("..", as one entry; "." for leading
// dots; " " for blanks at an end).
JIVMFPCOMM_EXPORT QString cleanPrefix(const QString& prefix, QStringList* refused = nullptr);

// Whether a file's extension (without its ".", any case) is one of the types
// the program writes: jpg/jpeg, png, bmp, tif/tiff, pdf, and the ofd and zip
// it makes itself.
JIVMFPCOMM_EXPORT bool isWrittenType(const QString& extension);

// The extension a file's first bytes show ("jpg", "pdf", "tif", "png", "bmp",
// "zip"); empty for any other content.
JIVMFPCOMM_EXPORT QString contentSuffix(const QByteArray& head);

// The first bytes of the file at path (enough for contentSuffix); empty when
// it cannot be read.
JIVMFPCOMM_EXPORT QByteArray fileHead(const QString& path);

// The type the content of the file at path shows (contentSuffix of its head).
JIVMFPCOMM_EXPORT QString fileType(const QString& path);

// One name per kind of file, any case: "jpg" and "jpeg" are "jpeg", "tif"
// and "tiff" "tiff", every PDF kind ("encrypt_pdf", ...) "pdf"; any other
// type in lower case.
JIVMFPCOMM_EXPORT QString kindOf(const QString& type);

// A device's or a push's file name whose extension matches what the file is:
// blanks at either end of the extension removed; an extension that is one of
// the written types kept when the head shows that type ("jpg" and "jpeg" are
// one type, "tif" and "tiff" one, an "ofd" holds a zip) or no type at all;
// any other (or none) replaced by the one the head shows, or fallback
// (without its ".") when the head shows none.
JIVMFPCOMM_EXPORT QString typedName(const QString& name, const QByteArray& head, const QString& fallback);

// Which procedure names the file; they differ only for a base name that
// contains "number".
enum class NameRule {
    Single,     // suffix from the device name's last "_" (jpeg/jpg only), else from its first "."
    Continuous, // suffix from the first "_", else from the first "."
    Q5700,      // as Continuous
    Q5700Multi, // as Continuous; without a "_" the pass number is put in: "_<pass>" + from the first "."
};

// Final name of a scanned file from the caller's base name and the device's
// file name (one without an extension takes the format's); partStart (when
// given) receives where the part taken from the device's name begins. Pages
// (pictures) are numbered as the device numbers them; a PDF or TIFF takes the
// base name alone (every rule), whatever format was asked.
JIVMFPCOMM_EXPORT QString finalName(const QString& baseName, const QString& deviceFile, const QString& fileFormat,
                                    NameRule rule, int pass = 0, int* partStart = nullptr);

// The name cut to maxBytes (in the file system's encoding). Kept whole: the
// extension (from the last "."), what follows keepFrom (when not negative:
// the part a scanned file's name takes from the device's), and before them
// the parts the program adds: the "_"-led groups of digits and "-" that name
// the date, the time, the page and the "_<n>" of a taken name ("_2026-12-15",
// "_10-20-30", "_001", "_2"), the identity card's "_idScan" and the scan
// area's "-cut", as long as all that takes at most half the room. What comes before (the
// prefix) is shortened by whole characters.
JIVMFPCOMM_EXPORT QString fitName(const QString& name, int maxBytes = kNameMax, int keepFrom = -1);

// The n-th other name for a taken name: "_<n>" before the extension, fitted.
JIVMFPCOMM_EXPORT QString numberedName(const QString& name, int n, int maxBytes = kNameMax, int keepFrom = -1);

// A generated name for a file whose own name cannot be used
// ("received_<stamp>"), with the hint's suffix when that is a short plain one,
// else ".dat".
JIVMFPCOMM_EXPORT QString keptName(const QString& hint, const QString& stamp);

// Longest file name (bytes) the folder holds.
JIVMFPCOMM_EXPORT int nameLimit(const QString& folder);

// Where placeFile put a file.
struct Placed {
    QString path;          // where the file is now; empty when it got no name in the folder
    QString target;        // the name asked for, fitted, in the folder
    bool renamed = false;  // the file now lies at path in the folder
    bool samePath = false; // the file already lay there under a free name
    int error = 0;         // errno of the step that failed, when path is empty
};

// Gives the file at source a name in folder by the one rule: name (cleaned of
// path separators, control characters and leading dots: it is never hidden)
// fitted to the folder's limit (keepFrom as fitName takes it), or, when that
// is taken by anything or is a temporary file's name, the first free
// numberedName. The name is
// claimed atomically and nothing in the folder is ever replaced or removed; a
// source on another file system is copied in whole first, then removed. Names
// other than the one asked for are logged. On failure the source stays.
JIVMFPCOMM_EXPORT Placed placeFile(const QString& source, const QString& folder, const QString& name,
                                   int keepFrom = -1);

// A new empty file of its own in folder ("korvo-partial-<random>.part": a
// name placeFile never gives; created exclusively, owner-only (0600), and
// locked while file holds it open), opened write-only on file. placeFile gives
// it the mode of a new file (usualMode) when it names it. Its
// path, or empty (errno set) when none could be made. The first one made in a
// folder, and the first after a minute, has the stale temporaries there
// removed (removeStaleTemporaries) on a thread of the global pool.
JIVMFPCOMM_EXPORT QString createTempFile(const QString& folder, QFile& file);

// The mode a new file takes in this process (0666 less the umask).
JIVMFPCOMM_EXPORT int usualMode();
// Gives the file at path that mode (a temporary that becomes a result); false,
// logged, when it cannot.
JIVMFPCOMM_EXPORT bool giveUsualMode(const QString& path);

// Removes the temporary at path; when it is no longer there (its folder was
// renamed or moved meanwhile), the temporary the open descriptor fd names
// now, wherever it went. False when nothing was removed.
JIVMFPCOMM_EXPORT bool removeTemporary(const QString& path, int fd);

// Whether a file name is one createTempFile gives.
JIVMFPCOMM_EXPORT bool isTemporaryName(const QString& name);

// Removes from folder the temporaries that createTempFile made and nobody
// finished: files of that name (never a link, a folder or anyone else's file)
// not written for minAgeMs and not held open by a writer. The number removed.
JIVMFPCOMM_EXPORT int removeStaleTemporaries(const QString& folder, qint64 minAgeMs = 60000);

// The record (a file of the program's private folder, owner-only) in which
// every folder that createTempFile makes a temporary in is noted, so that a
// later start sweeps it after a kill wherever the output folder is by then;
// empty (the default): none is kept.
JIVMFPCOMM_EXPORT void setTemporaryRecord(const QString& path);
// Removes the stale temporaries (removeStaleTemporaries) of every folder the
// record names, found by its path or, renamed, beside it (same device and
// inode); folders that still hold temporaries stay noted, the others leave
// the record. The number removed.
JIVMFPCOMM_EXPORT int sweepRecordedFolders(qint64 minAgeMs = 60000);

// Files a scan keeps as temporaries (createTempFile's, finished) until the
// program has protected them: each is held under its temporary name, locked
// so that no sweep takes it, with the name it is to take (keepFrom as fitName
// takes it) once placed. A run that ends without placing them leaves
// temporaries the sweep removes, never a readable file under a real name.
// Held again, a file takes the new name.
JIVMFPCOMM_EXPORT void holdTemporary(const QString& path, const QString& name, int keepFrom = -1);
// The name the held file at path is to take (keepFrom receives its part kept
// whole), else the file's own name: the name a file of a scan goes by.
JIVMFPCOMM_EXPORT QString nameFor(const QString& path, int* keepFrom = nullptr);
JIVMFPCOMM_EXPORT bool isHeld(const QString& path);
// The held files that lie in folder, oldest first.
JIVMFPCOMM_EXPORT QStringList heldIn(const QString& folder);
// Gives the held file at path its name in its folder by placeFile and lets it
// go; on failure it stays held.
JIVMFPCOMM_EXPORT Placed placeHeld(const QString& path);
// Lets the held file at path go, removed.
JIVMFPCOMM_EXPORT void dropHeld(const QString& path);
// Moves the held file at path into folder, held there under a temporary name
// of its own with the name it is to take: renamed on the same file system,
// else copied from its open descriptor (so also from a folder renamed or
// removed meanwhile) and the old one removed. Its new path, or empty (errno
// set) when it stays where it is.
JIVMFPCOMM_EXPORT QString moveHeld(const QString& path, const QString& folder);

// Tests: the ways of claiming a name that are tried (1 hard link, 2 rename
// that refuses a target; the placeholder renamed over is always there).
JIVMFPCOMM_EXPORT void setClaimWaysForTests(int ways);

} // namespace JivScanNaming
