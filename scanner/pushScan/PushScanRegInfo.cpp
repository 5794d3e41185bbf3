/*
 * Reads three text fields from a JSON object and writes them back as one, converting between
 * QString and the UTF-8 that rapidjson works on.
 */
#include "pushScan/PushScanRegInfo.h"

#include "pushScan/jivJsonComn.h"

#include <QByteArray>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

PushScanRegInfo::PushScanRegInfo(const QString& json)
{
    const QByteArray utf8 = json.toUtf8();
    rapidjson::Document doc;
    doc.Parse(utf8.constData(), size_t(utf8.size()));
    // Malformed text, or a root that is an array or a plain value, ends here before any field is
    // assigned.
    if (doc.HasParseError() || !doc.IsObject())
        return;
    DeviceName = jivJsonComn::getJsonString(doc, QStringLiteral("DeviceName"), QString());
    Mac = jivJsonComn::getJsonString(doc, QStringLiteral("Mac"), QString());
    PushFilePort = jivJsonComn::getJsonString(doc, QStringLiteral("PushFilePort"), QString());
}

QString PushScanRegInfo::toJson() const
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    const auto field = [&writer](const char* key, const QString& value) {
        const QByteArray utf8 = value.toUtf8();
        writer.Key(key);
        // The length is in UTF-8 bytes, not QString characters: "é" counts as 2. The writer
        // escapes quotes and control characters itself.
        writer.String(utf8.constData(), rapidjson::SizeType(utf8.size()));
    };
    writer.StartObject();
    field("DeviceName", DeviceName);
    field("Mac", Mac);
    field("PushFilePort", PushFilePort);
    writer.EndObject();
    return QString::fromUtf8(buffer.GetString(), int(buffer.GetSize()));
}
