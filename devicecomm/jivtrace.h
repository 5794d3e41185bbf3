#pragma once
// Texts of requests and replies as they may appear in a log or debug line:
// the value of every "PdfPassword" is replaced by "******". Every line that
// prints a request, a reply or frame bytes goes through these.

#include "jivmfpcomm_global.h"

#include <QByteArray>
#include <QString>

namespace JivTrace {

// The JSON text (or any text) with each "PdfPassword" value masked; also a
// value that is not a string or whose string is not closed.
JIVMFPCOMM_EXPORT QString json(const QString& text);
JIVMFPCOMM_EXPORT QString json(const QByteArray& utf8);

// Header and JSON bytes of a frame in hexadecimal, the JSON part masked.
JIVMFPCOMM_EXPORT QString frameHex(const QByteArray& headerAndJson);

} // namespace JivTrace
