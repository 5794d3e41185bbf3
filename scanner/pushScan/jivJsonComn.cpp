/*
 * Adapts the JivUtil byte readers to int and looks up a string member of a rapidjson object by a
 * byte-for-byte comparison of the UTF-8 name.
 */
#include "pushScan/jivJsonComn.h"

#include "jivutil.h"

jivJsonComn::jivJsonComn() = default;

int jivJsonComn::getUint16(QByteArray& data, int index)
{
    return int(JivUtil::GetUint16(data, index));
}

int jivJsonComn::getUint32(QByteArray& data, int index)
{
    // The wire value is unsigned; the int keeps its bits.
    return int(JivUtil::GetUint32(data, index));
}

QString jivJsonComn::getJsonString(const rapidjson::Value& object, const QString& key, const QString& def)
{
    // MemberBegin needs an object; other values would fail its assertion.
    if (!object.IsObject())
        return def;
    const QByteArray name = key.toUtf8();
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        const rapidjson::Value& memberName = it->name;
        if (memberName.GetStringLength() != rapidjson::SizeType(name.size())
            || memcmp(memberName.GetString(), name.constData(), size_t(name.size())) != 0)
            continue;
        // The search goes on past a member of another type: {"a":1,"a":"x"} asked for "a" gives
        // "x".
        if (!it->value.IsString())
            continue;
        const QString text = QString::fromUtf8(it->value.GetString(), int(it->value.GetStringLength()));
        return text.isEmpty() ? def : text;
    }
    return def;
}
