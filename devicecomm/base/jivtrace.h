#pragma once
// Texts of requests and replies as they may appear in a log or debug line:
// the value of every "PdfPassword" is replaced by "******" and control
// characters are written as escapes. Every line that prints a request, a
// reply, frame bytes or a text the device sent goes through these.

#include "jivmfpcomm_global.h"

#include <QByteArray>
#include <QString>

namespace JivTrace {

// A text as a log line may hold it: control characters (NUL, CR, LF, ESC, ...)
// written as "\0", "\r", "\n", "\t" or "\xHH".
JIVMFPCOMM_EXPORT QString text(const QString& raw);
// The same for bytes: control bytes escaped, other bytes as they are.
JIVMFPCOMM_EXPORT QByteArray bytes(const QByteArray& raw);

// The JSON text (or any text) with each "PdfPassword" value masked (also a
// value that is not a string or whose string is not closed), then escaped as text().
JIVMFPCOMM_EXPORT QString json(const QString& text);
JIVMFPCOMM_EXPORT QString json(const QByteArray& utf8);

// Header and JSON bytes of a frame in hexadecimal, the JSON part masked.
JIVMFPCOMM_EXPORT QString frameHex(const QByteArray& headerAndJson);

} // namespace JivTrace
