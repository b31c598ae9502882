// DataLog's hook and its default, the engine log.
#include "src/data/DataLog.h"

#include <cstdio>
#include <mutex>
#include <string>

#if __has_include("engine/core/Log.h")
#include "engine/core/Log.h"
#define QEL_DATA_HAS_ENGINE_LOG 1
#endif

namespace Qel {
namespace {

// Sends each line to the installed hook or, without one, to the engine log, or to stderr when the
// engine's log header is absent at compile time. The public methods differ only in the level they
// hand to Write, and the mutex guards gHook.
std::mutex gMutex;
DataLog::Hook gHook;

void Write(DataLogLevel level, std::string_view text) {
    // The hook is copied under the lock and called after its release, so a hook that calls SetHook
    // does not deadlock.
    DataLog::Hook hook;
    {
        std::lock_guard lock(gMutex);
        hook = gHook;
    }
    if (hook) {
        hook(level, text);
        return;
    }
#ifdef QEL_DATA_HAS_ENGINE_LOG
    switch (level) {
        case DataLogLevel::Info:
            Eng::Log::Info(text);
            break;
        case DataLogLevel::Warn:
            Eng::Log::Warn(text);
            break;
        case DataLogLevel::Error:
            Eng::Log::Error(text);
            break;
    }
#else
    static const char* names[] = {"info", "warn", "error"};
    // The precision bounds the print, as a string_view need not end in NUL.
    std::fprintf(stderr, "[data] [%s] %.*s\n", names[static_cast<int>(level)], static_cast<int>(text.size()),
                 text.data());
#endif
}

}  // namespace

void DataLog::SetHook(Hook hook) {
    std::lock_guard lock(gMutex);
    gHook = std::move(hook);
}
void DataLog::Info(std::string_view text) {
    Write(DataLogLevel::Info, text);
}
void DataLog::Warn(std::string_view text) {
    Write(DataLogLevel::Warn, text);
}
void DataLog::Error(std::string_view text) {
    Write(DataLogLevel::Error, text);
}

}  // namespace Qel
