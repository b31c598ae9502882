// QelUtils: general helpers of the game: UI root and screen sizes, the aspect class,
// delays on an owner's routines, a worker thread, quitting, clipboard, time stamps, the
// skeletal-bundle suffix, random points and size/colour tags. Device questions go through
// Eng::Platform, so everything works headless.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "src/core/eScreenType.h"

namespace Eng {
class Component;
class UIRoot;
}  // namespace Eng

namespace Qel {

class QelUtils {
public:
    static inline const std::string SPINE_SUFFIX = "unity3d";      // skeletal bundle file suffix stem
    static inline std::chrono::system_clock::time_point LastTime;  // kept for callers timing things

    // UI root size in UI units (1080 high); integers truncated.
    static int GetGameWidth();
    static int GetGameHeight();
    static Eng::Vec2 GetGameWidthHeight();
    // The root width without truncation.
    static float GetGameWidthF();
    // Drawable size in pixels.
    static int GetGameScreenWidth();
    static int GetGameScreenHeight();
    static Eng::Vec2 GetGameScreenWidthHeight();
    // The display's resolution in pixels.
    static int GetHardwareScreenWidth();
    static int GetHardwareScreenHeight();

    // By root width / height r: < 1.7 MSmall, < 2.0 Small169, < 2.16 Midlle189,
    // < 2.33 Hight1959, else MHight.
    static eScreenType GetScreenType();
    static eScreenType ScreenTypeOf(float ratio);
    // True on Android and iOS.
    static bool isMobilePlatform();
    // Asks the frame loop to end.
    static void ExitApp();

    // Runs `action` after `delayTime` seconds (game time; real time when ignoreTimeScale)
    // on a routine of `mono`: it never runs once mono is deactivated or destroyed.
    static Eng::RoutineHandle DelayToDo(Eng::Component* mono, float delayTime, std::function<void()> action,
                                        bool ignoreTimeScale = false);
    // Runs `action` on the next frame.
    static Eng::RoutineHandle DelayOneFrame(Eng::Component* mono, std::function<void()> action);
    // Runs `action` after `num` frames; at once for 0 (or less).
    static Eng::RoutineHandle DelayFrame(Eng::Component* mono, std::function<void()> action, int num);
    // Runs `action` on a new thread of its own. The action must not touch the scene;
    // results go back through Eng::MainThreadQueue.
    static void DoAsync(std::function<void()> action);
    // True when the device reaches a network.
    static bool HasNetwork();

    // Milliseconds since 1970-01-01 00:00 UTC, as a number and as decimal text.
    static int64_t GetCurrTimeLong();
    static std::string GetCurrTime();
    // Puts `text` on the clipboard and shows the toast "已复制用户ID" for 1.5 s.
    static void CopyText(const std::string& text);
    // ("." when hasPoint) + "unity3d" + "w" on Windows, "a" on Android, "i" elsewhere.
    static std::string getSpineSuffix(bool hasPoint);
    // `num` points with x uniform in [minX, maxX] and y in [minY, maxY].
    static std::vector<Eng::Vec2> GeneraRandomPosition(float minX, float maxX, float minY, float maxY,
                                                       int num);

    // "<size=" + size + "><color=" + color + ">" + text + "</color></size>"
    static std::string FormatTextColorSize(std::string_view text, std::string_view color, int textSize);
    // "<size=" + size + ">" + text + "</size>"
    static std::string FormatTextSize(std::string_view text, int textSize);
    // The first occurrence of `formatText` in `sourceText` wrapped in a size tag;
    // `sourceText` unchanged when it does not occur (or is empty).
    static std::string FormatTextSize(std::string_view sourceText, std::string_view formatText, int textSize);

    // Story text markup, matched without regard to letter case and within one line:
    // "{big}" text "{/big}" and "{clue:" digits "}" text "{/clue}".
    // The shown form: big text gold at size 45, clue text red.
    static std::string ConverRichText(std::string_view text);
    // The text with the markup removed and the inner texts kept.
    static std::string ConverNormalText(std::string_view text);
    // UTF-16 length of ConverNormalText(text): what the typing time counts.
    static int CaculateDilogLength(std::string_view text);
    // The digits of the first "{clue:" ... "}" as a number; 0 when there is none.
    static int HasDebris(std::string_view text);

    // The toast CopyText shows.
    static constexpr const char* COPY_TOAST = "已复制用户ID";

private:
    static Eng::UIRoot* Root();
};

}  // namespace Qel
