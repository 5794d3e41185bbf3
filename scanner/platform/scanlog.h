#pragma once
// Program logging: every statement goes to the default console logger and to
// the file logger "file_logger" (looked up anew each time), with file, line and
// function. A missing or dropped logger is skipped; a log line never throws.

#include "jivfmt.h"

#include <spdlog/spdlog.h>
#include <string>
#include <utility>

namespace scanlog {

inline const char* const kFileLoggerName = "file_logger";

template <typename... Args>
void logBoth(spdlog::source_loc loc, spdlog::level::level_enum lvl, fmt::format_string<Args...> fmtStr, Args&&... args)
{
    try {
        const std::string msg = fmt::format(fmtStr, std::forward<Args>(args)...);
        if (auto console = spdlog::default_logger())
            console->log(loc, lvl, spdlog::string_view_t(msg));
        if (auto file = spdlog::get(kFileLoggerName))
            file->log(loc, lvl, spdlog::string_view_t(msg));
    } catch (...) {
    }
}

// Console only and without source location: the start-up's lines before the
// file logger exists.
template <typename... Args>
void logConsole(spdlog::level::level_enum lvl, fmt::format_string<Args...> fmtStr, Args&&... args)
{
    try {
        const std::string msg = fmt::format(fmtStr, std::forward<Args>(args)...);
        if (auto console = spdlog::default_logger())
            console->log(lvl, spdlog::string_view_t(msg));
    } catch (...) {
    }
}

} // namespace scanlog

#define KLOG(lvl, ...) ::scanlog::logBoth(spdlog::source_loc{__FILE__, __LINE__, SPDLOG_FUNCTION}, lvl, __VA_ARGS__)
#define KLOG_DEBUG(...) KLOG(spdlog::level::debug, __VA_ARGS__)
#define KLOG_INFO(...) KLOG(spdlog::level::info, __VA_ARGS__)
#define KLOG_WARN(...) KLOG(spdlog::level::warn, __VA_ARGS__)
#define KLOG_ERROR(...) KLOG(spdlog::level::err, __VA_ARGS__)
