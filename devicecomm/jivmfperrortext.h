#pragma once

#include "jivmfpcomm_global.h"

#include <QString>

// Short description of a device or library result code.
JIVMFPCOMM_EXPORT QString JivMfpErrorText(int code);

// Code of a scan stopped because it brought more files than one scan may.
constexpr int kJivErrTooManyFiles = 1284;

// Causes a result's ErrorDetails names when a received file could not be
// saved: the save folder's disk is full, or the folder cannot be written.
JIVMFPCOMM_EXPORT extern const char* const kJivSaveNoSpace;     // "no space left on the disk"
JIVMFPCOMM_EXPORT extern const char* const kJivSaveNotWritable; // "the save folder cannot be written"

// Any other errno of a failed save, in the same ErrorDetails: "the file could
// not be written (errno N)"; JivSaveErrnoOf gives N back, 0 when the details
// name none.
JIVMFPCOMM_EXPORT QString JivSaveErrnoCause(int error);
JIVMFPCOMM_EXPORT int JivSaveErrnoOf(const QString& details);
// The cause a failed save's errno names: the full disk (ENOSPC, EDQUOT), the
// folder that cannot be written (none, EACCES, EPERM, EROFS, ENOENT,
// ENOTDIR), else the errno's own.
JIVMFPCOMM_EXPORT QString JivSaveCauseOf(int error);
