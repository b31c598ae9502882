// JLog: leveled lines through Eng::Log behind the OpenLog switch.
#include "src/core/JLog.h"

#include <cstdlib>

#include "engine/core/Log.h"
#include "src/core/ExtStr.h"

namespace Qel {

namespace {

// Returns the bare message without tag or colour, whether or not the line was written, so callers
// can log and pass on a text in one expression.
std::string Line(std::string_view msg, std::string_view tag, const Eng::Color& color, JLogType level) {
    std::string text = JLog::PreText(tag, color);
    text.append(msg);
    JLog::RealLog(text, level);
    return std::string(msg);
}

}  // namespace

void JLog::InitFromEnvironment() {
    const char* v = std::getenv("QEL_LOG");
    // Only the exact value "1" has an effect. Anything else leaves OpenLog as it is, so the
    // variable cannot switch off a log already turned on.
    if (v && std::string_view(v) == "1") OpenLog = true;
}

std::string JLog::PreText(std::string_view tag, const Eng::Color& color) {
    // A line without a tag gets no brackets and no colour; the tag "Toast" gives "[Toast]: "
    // inside the colour tag.
    if (tag.empty()) return "";
    std::string inner = "[";
    inner.append(tag).append("]: ");
    return ExtStr::ChangeColor(inner, color);
}

void JLog::RealLog(std::string_view text, JLogType level) {
    // The leveled lines all pass through this check, so the switch can be flipped at any time and
    // takes effect with the next line.
    if (!OpenLog) return;
    switch (level) {
        case JLogType::Waring:
            Eng::Log::Warn(text);
            break;
        case JLogType::Error:
            Eng::Log::Error(text);
            break;
        case JLogType::None:
        case JLogType::Normal:
            Eng::Log::Info(text);
            break;
    }
}

std::string JLog::I(std::string_view msg, std::string_view tag) {
    return Line(msg, tag, INFO_COLOR, JLogType::Normal);
}
std::string JLog::Log(std::string_view msg, std::string_view tag) {
    return I(msg, tag);
}
std::string JLog::d(std::string_view s) {
    return I(s, "");
}
std::string JLog::W(std::string_view msg, std::string_view tag) {
    return Line(msg, tag, WARN_COLOR, JLogType::Waring);
}
std::string JLog::w(std::string_view s) {
    return W(s, "");
}
std::string JLog::E(std::string_view msg, std::string_view tag) {
    return Line(msg, tag, ERROR_COLOR, JLogType::Error);
}
std::string JLog::e(std::string_view s) {
    return E(s, "");
}

std::string JLog::E(const std::exception& ex) {
    // Goes straight to the engine log instead of through RealLog, which is how exceptions get past
    // the OpenLog check.
    Eng::Log::Exception(ex);
    return ex.what();
}

std::string JLog::E(const std::exception* ex) {
    return ex ? E(*ex) : std::string();
}

std::string JLog::E(const std::exception_ptr& ex) {
    if (!ex) return "";
    try {
        // An exception_ptr cannot be inspected directly; rethrowing it is the standard way to
        // reach the object and its message.
        std::rethrow_exception(ex);
    } catch (const std::exception& caught) {
        // Caught by reference, so what() still comes from the derived type, and the message is
        // copied into a string before the handler ends.
        return E(caught);
    } catch (...) {
        // Not a std::exception: there is no message to pass on; still leave a trace.
        Eng::Log::Error("unknown exception");
        return "unknown exception";
    }
}

}  // namespace Qel
