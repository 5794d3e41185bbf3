/*
 * Words the two stops these limits can cause, giving the limit that was passed; any other stop
 * gives an empty string.
 */
#include "jivstreamlimits.h"

namespace jivcomm {

QString StreamLimits::stopText(StreamStop stop) const
{
    switch (stop) {
    case StreamStop::Bytes:
        return QStringLiteral("file stream over %1 bytes, stopped").arg(m_maxBytes);
    case StreamStop::Pieces:
        return QStringLiteral("file stream over %1 pieces, stopped").arg(m_maxPieces);
    default:
        return QString();
    }
}

} // namespace jivcomm
