/*
 * Keeps the library's loggers in one registry behind one mutex. consoleLogger() makes its logger
 * on first use, while registerLogger() stores others under their own names for findLogger(), so
 * logBoth() reaches a file only after kFileLoggerName was registered.
 */
#include "jivcommlog.h"

#include <map>
#include <mutex>
#include <spdlog/sinks/ansicolor_sink.h>

namespace jivcomm {

const char* const kFileLoggerName = "file_logger_comm";

namespace {
struct Registry {
    std::mutex mutex;
    std::shared_ptr<spdlog::logger> console;
    std::map<std::string, std::shared_ptr<spdlog::logger>> loggers;
};

Registry& registry()
{
    // Built on the first call, thread-safely, so static initialisation order does not matter.
    static Registry r;
    return r;
}
} // namespace

std::shared_ptr<spdlog::logger> consoleLogger()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.console) {
        try {
            auto sink = std::make_shared<spdlog::sinks::ansicolor_stdout_sink_mt>();
            r.console = std::make_shared<spdlog::logger>("", sink);
        } catch (...) {
            // r.console stays null, so the next call tries again.
            return nullptr;
        }
    }
    return r.console;
}

std::shared_ptr<spdlog::logger> findLogger(const std::string& name)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.loggers.find(name);
    return it == r.loggers.end() ? nullptr : it->second;
}

void registerLogger(const std::shared_ptr<spdlog::logger>& logger)
{
    if (!logger)
        return;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // A logger of the same name is replaced.
    r.loggers[logger->name()] = logger;
}

void dropAllLoggers()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The console logger stays.
    r.loggers.clear();
}

} // namespace jivcomm
