#pragma once
// Internal JSON helpers shared by the result and parameter records: a parse
// that accepts only one object and a compact writer with keys in call order.

#include <QString>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace jivjson {

// Parses the text as one JSON document whose root is an object. False for an
// empty text, a syntax error, trailing data or a root of another type.
bool parseObject(const QString& text, rapidjson::Document& doc);

// Typed lookups over one parsed reply (first member of the name and type).
class Reader
{
public:
    explicit Reader(const QString& json);
    bool ok() const { return m_ok; }
    int integer(const char* key, int def = 0) const;
    QString text(const char* key, const QString& def = QString()) const;
    bool flag(const char* key, bool def = false) const;

private:
    rapidjson::Document m_doc;
    bool m_ok;
};

class ObjectWriter
{
public:
    ObjectWriter();
    void text(const char* key, const QString& value);
    void integer(const char* key, int value);
    void flag(const char* key, bool value);
    // Closes the object and returns the compact text.
    QString finish();

private:
    rapidjson::StringBuffer m_buffer;
    rapidjson::Writer<rapidjson::StringBuffer> m_writer;
};

} // namespace jivjson
