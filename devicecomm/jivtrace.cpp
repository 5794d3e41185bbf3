#include "jivtrace.h"

#include <QRegularExpression>

namespace JivTrace {

namespace {
constexpr int kHeaderSize = 12;
const QString kMask = QStringLiteral("\"******\"");
} // namespace

QString json(const QString& text)
{
    // The key, then a string (closed or running to the end of the text) or
    // any other value up to the next "," or "}".
    static const QRegularExpression re(
        QStringLiteral("(\"PdfPassword\"\\s*:\\s*)(?:\"(?:[^\"\\\\]|\\\\.)*(?:\"|\\\\?$)|[^,}\\]\\s][^,}\\]]*)"));
    QString out = text;
    out.replace(re, QStringLiteral("\\1") + kMask);
    return out;
}

QString json(const QByteArray& utf8)
{
    return json(QString::fromUtf8(utf8));
}

QString frameHex(const QByteArray& headerAndJson)
{
    if (headerAndJson.size() <= kHeaderSize)
        return QString::fromLatin1(headerAndJson.toHex());
    const QByteArray json = JivTrace::json(headerAndJson.mid(kHeaderSize)).toUtf8();
    return QString::fromLatin1((headerAndJson.left(kHeaderSize) + json).toHex());
}

} // namespace JivTrace
