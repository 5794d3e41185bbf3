#pragma once
// Library logging: every statement goes to the library's console logger and
// to its file logger "file_logger_comm" (when it exists), with source location.
// The library keeps its loggers in a registry of its own, apart from the
// program's.

#include "jivfmt.h"
#include "jivmfpcomm_global.h"

#include <memory>
#include <spdlog/spdlog.h>
#include <string>

namespace jivcomm {

JIVMFPCOMM_EXPORT std::shared_ptr<spdlog::logger> consoleLogger();
JIVMFPCOMM_EXPORT std::shared_ptr<spdlog::logger> findLogger(const std::string& name);
JIVMFPCOMM_EXPORT void registerLogger(const std::shared_ptr<spdlog::logger>& logger);
JIVMFPCOMM_EXPORT void dropAllLoggers();

JIVMFPCOMM_EXPORT extern const char* const kFileLoggerName; // "file_logger_comm"

template <typename... Args>
void logBoth(spdlog::source_loc loc, spdlog::level::level_enum lvl, fmt::format_string<Args...> fmtStr, Args&&... args)
{
    try {
        const std::string msg = fmt::format(fmtStr, std::forward<Args>(args)...);
        if (auto c = consoleLogger())
            c->log(loc, lvl, msg);
        if (auto f = findLogger(kFileLoggerName))
            f->log(loc, lvl, msg);
    } catch (...) {
        // a log line never takes the caller down
    }
}

} // namespace jivcomm

#define JIVCOMM_LOG(lvl, ...) \
    ::jivcomm::logBoth(spdlog::source_loc{__FILE__, __LINE__, SPDLOG_FUNCTION}, lvl, __VA_ARGS__)
#define JLOG_TRACE(...) JIVCOMM_LOG(spdlog::level::trace, __VA_ARGS__)
#define JLOG_DEBUG(...) JIVCOMM_LOG(spdlog::level::debug, __VA_ARGS__)
#define JLOG_INFO(...) JIVCOMM_LOG(spdlog::level::info, __VA_ARGS__)
#define JLOG_WARN(...) JIVCOMM_LOG(spdlog::level::warn, __VA_ARGS__)
#define JLOG_ERROR(...) JIVCOMM_LOG(spdlog::level::err, __VA_ARGS__)
