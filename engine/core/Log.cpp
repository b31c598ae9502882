// The engine log: level filter, the optional capture sink, then spdlog's stderr logger.
#include "engine/core/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace Eng::Log {

namespace {

LogLevel LevelFromEnv() {
    const char* v = std::getenv("QEL_LOG_LEVEL");
    if (!v) return LogLevel::Info;
    const std::string s(v);
    if (s == "debug") return LogLevel::Debug;
    if (s == "warn") return LogLevel::Warn;
    if (s == "error") return LogLevel::Error;
    if (s == "off") return LogLevel::Off;
    return LogLevel::Info;
}

struct State {
    std::atomic<LogLevel> level{LevelFromEnv()};  // lowest level written
    std::mutex mutex;                             // guards sink and console flag
    std::shared_ptr<Sink> sink;                   // capture hook, may be null
    bool console = true;                          // write to stderr as well
    std::shared_ptr<spdlog::logger> logger;       // stderr logger, made on first use
};

// Leaked on purpose: worker threads may still log while statics are torn down at exit.
State& S() {
    static State* s = new State();
    return *s;
}

spdlog::level::level_enum ToSpd(LogLevel l) {
    switch (l) {
        case LogLevel::Debug:
            return spdlog::level::debug;
        case LogLevel::Info:
            return spdlog::level::info;
        case LogLevel::Warn:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
        default:
            return spdlog::level::off;
    }
}

}  // namespace

void Write(LogLevel level, std::string_view text) {
    State& s = S();
    if (level == LogLevel::Off || level < s.level.load(std::memory_order_relaxed)) return;
    std::shared_ptr<Sink> sink;
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard lock(s.mutex);
        sink = s.sink;
        if (s.console || !sink) {
            if (!s.logger) {
                s.logger = spdlog::get("eng");
                if (!s.logger) s.logger = spdlog::stderr_color_mt("eng");
                s.logger->set_level(spdlog::level::trace);
                s.logger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
            }
            logger = s.logger;
        }
    }
    // The sink runs outside the lock so it may log itself without deadlocking.
    if (sink && *sink) (*sink)(level, text);
    if (logger) logger->log(ToSpd(level), "{}", text);
}

void Debug(std::string_view text) {
    Write(LogLevel::Debug, text);
}
void Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Warn(std::string_view text) {
    Write(LogLevel::Warn, text);
}
void Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

void Exception(const std::exception& e) {
    Write(LogLevel::Error, std::string("exception: ") + e.what());
}

void SetLevel(LogLevel level) {
    S().level.store(level);
}
LogLevel Level() {
    return S().level.load();
}

void SetSink(Sink sink, bool alsoConsole) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    const bool installed = static_cast<bool>(sink);
    s.sink = installed ? std::make_shared<Sink>(std::move(sink)) : nullptr;
    s.console = installed ? alsoConsole : true;
}

}  // namespace Eng::Log
