// JLog: the game's logger. Its leveled lines go to the engine log only while OpenLog is
// true (false by default; --log or QEL_LOG=1 turns it on); E(exception) always writes.
// A line is PreText(tag, colour) + the message, the tag coloured by level.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace Qel {

// Level of a JLog line.
enum class JLogType { None = 0, Normal = 1, Waring = 2, Error = 3 };

class JLog {
public:
    // The one switch of the leveled lines.
    static inline bool OpenLog = false;

    // Reads QEL_LOG ("1" turns the log on); start-up calls it before anything logs.
    static void InitFromEnvironment();
    // The --log command-line switch.
    static void SetOpenLog(bool open) { OpenLog = open; }

    // Info lines (level Normal); each returns the message.
    static std::string I(std::string_view msg, std::string_view tag = "");
    static std::string Log(std::string_view msg, std::string_view tag = "");
    static std::string d(std::string_view s);
    // Warning lines (level Waring).
    static std::string W(std::string_view msg, std::string_view tag = "");
    static std::string w(std::string_view s);
    // Error lines (level Error).
    static std::string E(std::string_view msg, std::string_view tag = "");
    static std::string e(std::string_view s);
    // Always passed to the engine's exception log, whatever OpenLog says; returns the
    // exception's message ("" for null).
    static std::string E(const std::exception& ex);
    static std::string E(const std::exception* ex);
    static std::string E(const std::exception_ptr& ex);

    // "" for an empty tag, else "[" + tag + "]: " in a colour tag (ExtStr::ChangeColor).
    static std::string PreText(std::string_view tag, const Eng::Color& color);
    // Writes `text` at `level` to the engine log when OpenLog is true.
    static void RealLog(std::string_view text, JLogType level);

    static inline const Eng::Color INFO_COLOR{0.0f, 1.0f, 0.0f, 1.0f};                 // green
    static inline const Eng::Color WARN_COLOR{1.0f, 0.92156863f, 0.015686275f, 1.0f};  // yellow
    static inline const Eng::Color ERROR_COLOR{1.0f, 0.0f, 0.0f, 1.0f};                // red
};

}  // namespace Qel
