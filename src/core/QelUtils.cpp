// QelUtils: sizes through the UI root and the platform services, routine-based delays.
#include "src/core/QelUtils.h"

#include <charconv>
#include <regex>
#include <thread>

#include "engine/core/Platform.h"
#include "engine/core/Random.h"
#include "engine/core/Utf16.h"
#include "engine/scene/Component.h"
#include "engine/scene/UIRoot.h"
#include "src/core/IToastService.h"
#include "src/core/JLog.h"

namespace Qel {

namespace {

// The parameters are taken by value because a routine outlives the call that started it: its frame
// keeps its own copies, whereas references would dangle after the first wait.
Eng::Routine DelaySeconds(float seconds, bool real, std::function<void()> action) {
    if (real)
        co_await Eng::WaitReal(seconds);
    else
        co_await Eng::Wait(seconds);
    if (action) action();
}

// Each pass of the loop gives up one frame, so frames = 1 runs the action on the next frame and 3
// on the third.
Eng::Routine DelayFrames(int frames, std::function<void()> action) {
    for (int i = 0; i < frames; ++i) co_await Eng::NextFrame();
    if (action) action();
}

}  // namespace

// The root is looked up on every call and not kept, and it can be null before a UI exists, so each
// size getter has its own fallback.
Eng::UIRoot* QelUtils::Root() {
    return Eng::UIRoot::Current();
}

float QelUtils::GetGameWidthF() {
    if (Eng::UIRoot* root = Root()) return root->Width();
    // No UI root yet: the same rule on the screen's own aspect.
    const auto p = Eng::Platform::Get();
    const int h = p->ScreenHeight();
    // Without a root, a 1280x720 screen gives 1080 * 1280 / 720 = 1920 units. The casts keep the
    // division in floating point, and a height of zero falls back to the reference width instead
    // of dividing by it.
    return h > 0
               ? Eng::UIRoot::REFERENCE_HEIGHT * static_cast<float>(p->ScreenWidth()) / static_cast<float>(h)
               : Eng::UIRoot::REFERENCE_WIDTH;
}

int QelUtils::GetGameWidth() {
    return static_cast<int>(GetGameWidthF());
}

int QelUtils::GetGameHeight() {
    Eng::UIRoot* root = Root();
    return static_cast<int>(root ? root->Height() : Eng::UIRoot::REFERENCE_HEIGHT);
}

Eng::Vec2 QelUtils::GetGameWidthHeight() {
    // Without a root the height stays at the reference value and only the width follows the
    // screen's aspect.
    Eng::UIRoot* root = Root();
    return Eng::Vec2{GetGameWidthF(), root ? root->Height() : Eng::UIRoot::REFERENCE_HEIGHT};
}

int QelUtils::GetGameScreenWidth() {
    return Eng::Platform::Get()->ScreenWidth();
}
int QelUtils::GetGameScreenHeight() {
    return Eng::Platform::Get()->ScreenHeight();
}
Eng::Vec2 QelUtils::GetGameScreenWidthHeight() {
    return Eng::Vec2{static_cast<float>(GetGameScreenWidth()), static_cast<float>(GetGameScreenHeight())};
}
int QelUtils::GetHardwareScreenWidth() {
    return Eng::Platform::Get()->HardwareWidth();
}
int QelUtils::GetHardwareScreenHeight() {
    return Eng::Platform::Get()->HardwareHeight();
}

// Each bound belongs to the class above it: 1920/1080 = 1.78 is Small169, 2160/1080 = 2.0 is
// already Midlle189, and 2340/1080 = 2.167 just passes 2.16 into Hight1959.
eScreenType QelUtils::ScreenTypeOf(float r) {
    if (r < 1.7f) return eScreenType::MSmall;
    if (r < 2.0f) return eScreenType::Small169;
    if (r < 2.16f) return eScreenType::Midlle189;
    if (r < 2.33f) return eScreenType::Hight1959;
    return eScreenType::MHight;
}

eScreenType QelUtils::GetScreenType() {
    const Eng::Vec2 size = GetGameWidthHeight();
    // A height of zero is turned into ratio 0, which lands in MSmall.
    return ScreenTypeOf(size.y > 0 ? size.x / size.y : 0.0f);
}

bool QelUtils::isMobilePlatform() {
    const std::string os = Eng::Platform::Get()->OSName();
    return os == "android" || os == "ios";
}

void QelUtils::ExitApp() {
    Eng::Platform::Get()->Quit();
}

Eng::RoutineHandle QelUtils::DelayToDo(Eng::Component* mono, float delayTime, std::function<void()> action,
                                       bool ignoreTimeScale) {
    // The routine needs an owner to run on, so without one the action is dropped and the returned
    // handle is empty.
    if (!mono) {
        JLog::E("DelayToDo without an owner", "QelUtils");
        return {};
    }
    return mono->Routines().Start(DelaySeconds(delayTime, ignoreTimeScale, std::move(action)));
}

Eng::RoutineHandle QelUtils::DelayOneFrame(Eng::Component* mono, std::function<void()> action) {
    return DelayFrame(mono, std::move(action), 1);
}

Eng::RoutineHandle QelUtils::DelayFrame(Eng::Component* mono, std::function<void()> action, int num) {
    // This comes before the owner check, so a count of zero or less runs the action inside this
    // call even when mono is null. The empty handle leaves nothing to stop.
    if (num <= 0) {
        if (action) action();
        return {};
    }
    if (!mono) {
        JLog::E("DelayFrame without an owner", "QelUtils");
        return {};
    }
    return mono->Routines().Start(DelayFrames(num, std::move(action)));
}

void QelUtils::DoAsync(std::function<void()> action) {
    if (!action) return;
    // The action is moved into the thread's closure because this call returns at once. Nothing
    // joins the thread, so whatever the action captures must stay valid without the caller.
    std::thread([a = std::move(action)] {
        // Exceptions must not end the process from a detached thread.
        try {
            a();
        } catch (const std::exception& e) {
            JLog::E(e);
        }
    }).detach();
}

bool QelUtils::HasNetwork() {
    return Eng::Platform::Get()->HasNetwork();
}

int64_t QelUtils::GetCurrTimeLong() {
    using namespace std::chrono;
    // This is the wall clock, which can jump when the device time is changed, so differences
    // between two calls are not reliable durations.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string QelUtils::GetCurrTime() {
    return std::to_string(GetCurrTimeLong());
}

void QelUtils::CopyText(const std::string& text) {
    Eng::Platform::Get()->SetClipboard(text);
    IToastService::Show(COPY_TOAST, IToastService::DEFAULT_TIME);
}

std::string QelUtils::getSpineSuffix(bool hasPoint) {
    const std::string os = Eng::Platform::Get()->OSName();
    const char* letter = os == "windows" ? "w" : os == "android" ? "a" : "i";
    // With a point on Android this gives ".unity3da". SPINE_SUFFIX being a std::string is what
    // makes the + signs join text.
    return (hasPoint ? "." : "") + SPINE_SUFFIX + letter;
}

std::vector<Eng::Vec2> QelUtils::GeneraRandomPosition(float minX, float maxX, float minY, float maxY,
                                                      int num) {
    std::vector<Eng::Vec2> out;
    if (num <= 0) return out;
    // The early return above keeps a negative count from turning into a huge size in this cast.
    out.reserve(static_cast<size_t>(num));
    for (int i = 0; i < num; ++i)
        out.push_back(Eng::Vec2{Eng::Random::Range(minX, maxX), Eng::Random::Range(minY, maxY)});
    return out;
}

std::string QelUtils::FormatTextColorSize(std::string_view text, std::string_view color, int textSize) {
    std::string out = "<size=" + std::to_string(textSize) + "><color=";
    out.append(color).append(">").append(text).append("</color></size>");
    return out;
}

std::string QelUtils::FormatTextSize(std::string_view text, int textSize) {
    std::string out = "<size=" + std::to_string(textSize) + ">";
    out.append(text).append("</size>");
    return out;
}

std::string QelUtils::FormatTextSize(std::string_view sourceText, std::string_view formatText, int textSize) {
    // An empty search text would be found at position 0 and put an empty tag pair in front, so it
    // is turned away first.
    if (formatText.empty()) return std::string(sourceText);
    const auto at = sourceText.find(formatText);
    if (at == std::string_view::npos) return std::string(sourceText);
    // Only the first match is wrapped: "abcabc" with "bc" and size 20 becomes
    // "a<size=20>bc</size>abc".
    std::string out(sourceText.substr(0, at));
    out += FormatTextSize(formatText, textSize);
    out.append(sourceText.substr(at + formatText.size()));
    return out;
}

// [SECTION] Story text markup

namespace {

// The inner text stays on one line: markup that spans a line break is shown as typed.
const std::regex& BigPattern() {
    // The lazy *? ends at the nearest closing tag, so two marked words on one line stay two
    // matches. The pattern is static because building a regex is costly.
    static const std::regex re(R"(\{big\}([^\r\n]*?)\{/big\})", std::regex::ECMAScript | std::regex::icase);
    return re;
}
const std::regex& CluePattern() {
    static const std::regex re(R"(\{clue:[0-9]+\}([^\r\n]*?)\{/clue\})",
                               std::regex::ECMAScript | std::regex::icase);
    return re;
}

}  // namespace

std::string QelUtils::ConverRichText(std::string_view text) {
    std::string s(text);
    // The second pass works on the first one's result, so a clue inside a big part gets both:
    // "{big}{clue:3}x{/clue}{/big}" ends as x in red within size 45.
    s = std::regex_replace(s, BigPattern(), "<color=#FFD800><size=45>$1</size></color>");
    return std::regex_replace(s, CluePattern(), "<color=#ff0000>$1</color>");
}

std::string QelUtils::ConverNormalText(std::string_view text) {
    std::string s(text);
    s = std::regex_replace(s, BigPattern(), "$1");
    return std::regex_replace(s, CluePattern(), "$1");
}

int QelUtils::CaculateDilogLength(std::string_view text) {
    // Markup does not count, so "{big}Hi{/big}" is 2 long, while a character outside the basic
    // plane, such as an emoji, counts as 2.
    return Eng::Utf16Length(ConverNormalText(text));
}

int QelUtils::HasDebris(std::string_view text) {
    // Only the opening tag is needed here, so a clue that is never closed still yields its number.
    static const std::regex re(R"(\{clue:([0-9]+)\})", std::regex::ECMAScript | std::regex::icase);
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_search(text.begin(), text.end(), m, re)) return 0;
    const std::string digits = m[1].str();
    int value = 0;
    // Overflow is reported through ec without throwing. "{clue:007}" gives 7, and "{clue:0}"
    // cannot be told apart from having no clue.
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Digits beyond the int range are not a usable number.
    return ec == std::errc{} ? value : 0;
}

}  // namespace Qel
