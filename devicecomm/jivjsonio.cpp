/*
 * Turns JSON text into typed lookups and builds compact one-object texts. A Reader parses once, on
 * construction, and answers its lookups from that document through JivUtil; an ObjectWriter opens
 * its object on construction, appends members straight to its buffer and gives the text out when
 * finish() closes it.
 */
#include "jivjsonio.h"

#include "jivutil.h"

#include <QByteArray>

namespace jivjson {

bool parseObject(const QString& text, rapidjson::Document& doc)
{
    const QByteArray utf8 = text.toUtf8();
    // Iterative parsing: deeply nested input cannot exhaust the stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(utf8.constData(), size_t(utf8.size()));
    return !doc.HasParseError() && doc.IsObject();
}

// The parse fills m_doc while m_ok is being initialised, so m_doc must stay declared before m_ok
// in the class.
Reader::Reader(const QString& json) : m_ok(parseObject(json, m_doc)) {}

int Reader::integer(const char* key, int def) const { return JivUtil::GetIntValue(m_doc, QLatin1String(key), def); }

QString Reader::text(const char* key, const QString& def) const
{
    return JivUtil::GetStringValue(m_doc, QLatin1String(key), def);
}

bool Reader::flag(const char* key, bool def) const { return JivUtil::GetBoolValue(m_doc, QLatin1String(key), def); }

ObjectWriter::ObjectWriter() : m_writer(m_buffer)
{
    m_writer.StartObject();
}

void ObjectWriter::text(const char* key, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    m_writer.Key(key);
    m_writer.String(utf8.constData(), rapidjson::SizeType(utf8.size()));
}

void ObjectWriter::integer(const char* key, int value)
{
    m_writer.Key(key);
    m_writer.Int(value);
}

void ObjectWriter::flag(const char* key, bool value)
{
    m_writer.Key(key);
    m_writer.Bool(value);
}

QString ObjectWriter::finish()
{
    // Ends the root object, so it comes last and once, after the last member.
    m_writer.EndObject();
    return QString::fromUtf8(m_buffer.GetString(), int(m_buffer.GetSize()));
}

} // namespace jivjson
