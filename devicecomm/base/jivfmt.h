#pragma once
// fmt support for Qt text types, shared by the library and the program. A
// text in a log line has its control characters escaped (JivTrace::text), so
// a name or message that came from a device cannot forge or cut log lines.

#include "jivtrace.h"

#include <QByteArray>
#include <QString>
#include <fmt/format.h>
#include <string_view>

template <>
struct fmt::formatter<QString> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(const QString& s, Ctx& ctx) const -> decltype(ctx.out())
    {
        const QByteArray u = JivTrace::text(s).toUtf8();
        return fmt::formatter<std::string_view>::format(std::string_view(u.constData(), size_t(u.size())), ctx);
    }
};

template <>
struct fmt::formatter<QByteArray> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(const QByteArray& raw, Ctx& ctx) const -> decltype(ctx.out())
    {
        const QByteArray b = JivTrace::bytes(raw);
        return fmt::formatter<std::string_view>::format(std::string_view(b.constData(), size_t(b.size())), ctx);
    }
};
