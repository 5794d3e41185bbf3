#pragma once
// What the user is told when scanned or pushed files could not all be made or
// saved: the cause in plain words, the pages kept and where. One text per
// language: "english", "russian", anything else Chinese.

#include <QString>

namespace outputTexts {

enum class Cause {
    None,        // nothing more to say than the device's own message
    NoSpace,     // the disk is full
    NotWritable, // the folder cannot be written (read-only, missing)
    NameTooLong, // the file name is too long for the file system
    CutShort,    // the transfer broke off before the file was complete
};

// The cause in plain words; empty for None.
QString causeText(const QString& language, Cause cause);

// The cause a library result's ErrorDetails names, if any.
Cause causeOfDetails(const QString& details);

// The cause of a failed file write into folder (errno as the write left it).
Cause causeOfWrite(const QString& folder, int error);

// Appended to a scan error after some pages had arrived: how many were saved,
// where, and the cause when there is one.
QString pagesKeptText(const QString& language, int pages, const QString& folder, Cause cause);

// A conversion of the scanned pages that failed: what was asked, what went
// wrong, and that the pages were kept (and where).
QString conversionFailedText(const QString& language, const QString& what, const QString& why, int pages,
                             const QString& folder);

// The two sides of an identity card could not be joined; they were kept.
QString idJoinFailedText(const QString& language, const QString& folder);

// A pushed file that could not be saved: its name and the cause.
QString pushFailedText(const QString& language, const QString& fileName, Cause cause);

} // namespace outputTexts
