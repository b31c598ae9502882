// Eng::Log: the engine log over spdlog. Levels filter what is written; a sink hook lets
// tests (and the developer console) capture every line that passes the filter.
#pragma once

#include <exception>
#include <functional>
#include <string_view>

namespace Eng {

enum class LogLevel { Debug, Info, Warn, Error, Off };

namespace Log {

// A receiver of log lines; called on the thread that logged, one line at a time.
using Sink = std::function<void(LogLevel, std::string_view)>;

void Debug(std::string_view text);
void Info(std::string_view text);
void Warn(std::string_view text);
void Error(std::string_view text);
// An exception caught at a module boundary, logged as an error with its what().
void Exception(const std::exception& e);
void Write(LogLevel level, std::string_view text);

// Lines below `level` are dropped (default Info; QEL_LOG_LEVEL=debug|info|warn|error|off).
void SetLevel(LogLevel level);
LogLevel Level();

// Installs a sink that receives every line that passes the level; nullptr removes it.
// `alsoConsole` false keeps captured lines off stderr (quiet tests).
void SetSink(Sink sink, bool alsoConsole = true);

}  // namespace Log
}  // namespace Eng
