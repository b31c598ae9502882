// The sub-command registry of qel-pack. Each sub-command lives in its own file and
// registers a setup function with QEL_PACK_COMMAND; main() hands every registered one the
// root CLI11 app. CLI11 itself is only included by the .cpp files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace Qel::Pack {

// Adds one sub-command to `root`; its callback stores the process exit status in `exitCode`.
using CommandSetup = void (*)(CLI::App& root, int& exitCode);

// Exit status of a bad input (unreadable file, bad Base64, wrong key, not JSON).
constexpr int EXIT_BAD_INPUT = 2;

class PackCommands {
public:
    // Registers a sub-command; returns true so it can initialise a static.
    static bool Register(const char* name, CommandSetup setup);
    // Every registered sub-command, in name order (registration order across files is not
    // fixed, the help text should be).
    static std::vector<std::pair<std::string, CommandSetup>> All();
};

// The text of FILE, or standard input when `path` is empty.
bool ReadInput(const std::string& path, std::string& out, std::string& error);
// Writes the one-line message "qel-pack <command>: <text>" to standard error.
void ReportError(std::string_view command, std::string_view text);

}  // namespace Qel::Pack

#define QEL_PACK_COMMAND_CAT2(a, b) a##b
#define QEL_PACK_COMMAND_CAT(a, b) QEL_PACK_COMMAND_CAT2(a, b)
// Registers `setup` under `name` (one line at the bottom of a sub-command's file).
#define QEL_PACK_COMMAND(name, setup)                                                    \
    static const bool QEL_PACK_COMMAND_CAT(qelPackCommand_, __LINE__) [[maybe_unused]] = \
        ::Qel::Pack::PackCommands::Register(name, setup)
