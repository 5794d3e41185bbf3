/*
 * Turns requests, replies and frame bytes into texts for a log line. json() masks before it
 * escapes, because masked() matches the raw white space around a value. frameHex() masks too but
 * needs no escaping, as hexadecimal digits hold no control characters.
 */
#include "jivtrace.h"

#include <QRegularExpression>

namespace JivTrace {

namespace {
constexpr int kHeaderSize = 12;
const QString kMask = QStringLiteral("\"******\"");

// Values from 0x80 up pass, so multi-byte UTF-8 stays whole in bytes().
bool isControl(ushort c)
{
    return c < 0x20 || c == 0x7f;
}

template <typename Out>
void escapeInto(Out& out, ushort c)
{
    switch (c) {
    case 0:
        out += "\\0";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\t':
        out += "\\t";
        return;
    default: {
        static const char digits[] = "0123456789abcdef";
        // ESC, 0x1b, gives the digits 1 and b: "\x1b". The closing 0 ends the string for +=.
        const char esc[] = {'\\', 'x', digits[(c >> 4) & 0xf], digits[c & 0xf], 0};
        out += esc;
    }
    }
}
} // namespace

QString text(const QString& raw)
{
    const QChar* p = raw.constData();
    const int n = raw.size();
    int i = 0;
    while (i < n && !isControl(p[i].unicode()))
        ++i;
    if (i == n)
        return raw; // the usual case: nothing to copy
    QString out = raw.left(i);
    out.reserve(n + 8);
    for (; i < n; ++i) {
        const ushort c = p[i].unicode();
        if (isControl(c))
            escapeInto(out, c);
        else
            out += p[i];
    }
    return out;
}

QByteArray bytes(const QByteArray& raw)
{
    const char* p = raw.constData();
    const int n = raw.size();
    int i = 0;
    while (i < n && !isControl(uchar(p[i])))
        ++i;
    if (i == n)
        return raw;
    QByteArray out = raw.left(i);
    out.reserve(n + 8);
    for (; i < n; ++i) {
        const uchar c = uchar(p[i]);
        if (isControl(c))
            escapeInto(out, c);
        else
            out += char(c);
    }
    return out;
}

namespace {
// Keeps the key and its spacing and replaces the whole value: {"PdfPassword": 1234, "a": 1}
// becomes {"PdfPassword": "******", "a": 1}. An escaped quote does not end a string value.
QString masked(const QString& text)
{
    // The key, then a string (closed or running to the end of the text) or
    // any other value up to the next "," or "}".
    static const QRegularExpression re(
        QStringLiteral("(\"PdfPassword\"\\s*:\\s*)(?:\"(?:[^\"\\\\]|\\\\.)*(?:\"|\\\\?$)|[^,}\\]\\s][^,}\\]]*)"));
    QString out = text;
    out.replace(re, QStringLiteral("\\1") + kMask);
    return out;
}
} // namespace

QString json(const QString& text)
{
    return JivTrace::text(masked(text));
}

QString json(const QByteArray& utf8)
{
    return json(QString::fromUtf8(utf8));
}

QString frameHex(const QByteArray& headerAndJson)
{
    // Up to 12 bytes there is no JSON part to mask.
    if (headerAndJson.size() <= kHeaderSize)
        return QString::fromLatin1(headerAndJson.toHex());
    // The mask can change the length, and invalid UTF-8 turns into replacement characters, so this
    // part may differ from the bytes of the frame.
    const QByteArray json = masked(QString::fromUtf8(headerAndJson.mid(kHeaderSize))).toUtf8();
    return QString::fromLatin1((headerAndJson.left(kHeaderSize) + json).toHex());
}

} // namespace JivTrace
