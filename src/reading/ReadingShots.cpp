// WriteReadingShots: one fresh reading frame per picture, the effect started through the
// reading screen's own parts, the frame loop run to the moment shown, then a screenshot.
#include "src/reading/ReadingShots.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/app/SdlBackend.h"
#include "engine/core/Random.h"
#include "engine/core/tween/Tween.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/WeatherOverlay.h"
#include "engine/gfx/effects/PostEffects.h"
#include "engine/io/Paths.h"
#include "engine/media/SkeletonBundle.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/images/RawImage.h"
#include "src/data/JConInfo.h"
#include "src/reading/CameraEffectManager.h"
#include "src/reading/PaneReadEffect.h"
#include "src/reading/PaneReadEffectAddon.h"
#include "src/reading/PanelReadBackEffect.h"
#include "src/reading/PanelSpine.h"
#include "src/reading/PanelWBEffect.h"
#include "src/reading/TypewriterText.h"

namespace Qel {

namespace {

// Renders a fixed list of effects to PNG files, one picture at a time. WriteReadingShots walks the
// list from Shots: for each entry it clears shared state, builds a new frame with MakeFrame, calls
// the entry's starter, runs the app for the entry's time and saves the screen. The small starters
// (Transition, Addon, Overlay, Filter, Screen) reach the effects through nodes of that frame,
// except Filter, which goes through a singleton. Tweens, post effects and camera filters outlive a
// frame, so they must be reset between pictures.
constexpr const char* BACKGROUND = "bg/classroom_313.png";
constexpr const char* PORTRAITS[2] = {"role/linmo", "role/xiaoyu"};
constexpr const char* LINE = "雨一直下。走廊尽头的灯忽明忽暗，她听见身后传来缓慢的脚步声。";

// One picture to take. The starter runs once on a finished frame, and the time is counted from
// that call, not from the building of the frame.
struct Shot {
    std::string name;                    // file name without ".png"
    float at;                            // seconds after the effect started
    std::function<void(Eng::Node&)> go;  // starts the effect on the reading frame
};

// Finds the named node and returns its T, adding one when the node has none, so a second call on
// the same frame gets the same component. Null means that the node itself is absent; callers then
// start nothing.
template <class T>
T* Part(Eng::Node& frame, const char* view) {
    Eng::Node* n = frame.Find(view);
    if (!n) return nullptr;
    if (T* c = n->GetComponent<T>()) return c;
    return n->AddComponent<T>();
}

void Transition(Eng::Node& frame, eOverType type, eOverTo to) {
    MsgUIEffect msg;
    msg.Type = type;
    msg.TypeTo = to;
    if (auto* p = Part<PaneReadEffect>(frame, PaneReadEffect::View)) p->ShowEffect(msg);
}

// Film bars belong to PanelReadBackEffect, while the other add-on types go to PaneReadEffectAddon,
// so the type also decides which node is looked up.
void Addon(Eng::Node& frame, eAddonType type) {
    MsgUIEffect msg;
    msg.AddOnType = type;
    if (type == eAddonType::TypeMovie) {
        if (auto* p = Part<PanelReadBackEffect>(frame, PanelReadBackEffect::View)) p->ShowEffect(msg);
    } else if (auto* p = Part<PaneReadEffectAddon>(frame, PaneReadEffectAddon::View)) {
        p->ShowEffect(msg);
    }
}

void Overlay(Eng::Node& frame, const char* view) {
    if (Eng::Node* n = frame.Find(view)) n->SetActive(true);
}

// Takes no frame because the filter is held by the manager singleton; destroying the frame does
// not end it, which is why the main loop closes the effects after each picture.
void Filter(eWeatherType weather) {
    CameraEffectManager::Instance().OpenEffect(weather);
}

// ShowEffect has to come before ShowText: it sets the colours and clears the old text, so the
// other order would wipe the line. ShowFinish then completes the typing at once, and the picture
// does not depend on the half second of typing time.
void Screen(Eng::Node& frame, const char* bg) {
    auto item = std::make_shared<JConInfo>();
    item->bginfo = std::make_shared<JBginfo>();
    item->bginfo->bgfile = bg;
    if (auto* p = Part<PanelWBEffect>(frame, PanelWBEffect::Name)) {
        p->ShowEffect(item);
        if (auto* text = p->ShowText("夜色里，什么也看不见。", 0.5f)) text->ShowFinish();
    }
}

std::vector<Shot> Shots() {
    using T = eOverType;
    using D = eOverTo;
    // These four helpers bind their arguments by value into a starter, since the starter is called
    // long after Shots has returned.
    auto tr = [](T t, D d) { return [t, d](Eng::Node& f) { Transition(f, t, d); }; };
    auto ad = [](eAddonType a) { return [a](Eng::Node& f) { Addon(f, a); }; };
    auto ov = [](const char* v) { return [v](Eng::Node& f) { Overlay(f, v); }; };
    auto fi = [](eWeatherType w) { return [w](Eng::Node&) { Filter(w); }; };
    // Half of the movement time, so the picture falls in the middle of the change. AFTER_HOLD adds
    // the hold that comes first: with a MOVE of 1 and a HOLD of 0.5 the two would be 0.5 and 1.0.
    const float MID = PaneReadEffect::MOVE / 2;
    const float AFTER_HOLD = PaneReadEffect::HOLD + MID;
    return {
        {"base", 0.5f, [](Eng::Node&) {}},
        {"transition-1-white-slow", MID, tr(T::TYPE_WHITE_SLOW, D::None)},
        {"transition-2-black-slow", MID, tr(T::TYPE_BLACK_SLOW, D::None)},
        {"transition-3-white-fast", AFTER_HOLD, tr(T::TYPE_WHITE_FAST, D::None)},
        {"transition-4-black-fast", AFTER_HOLD, tr(T::TYPE_BLACK_FAST, D::None)},
        {"transition-5-white-push-left", MID, tr(T::TYPE_WHITE_PUSH, D::Left)},
        {"transition-5-white-push-right", MID, tr(T::TYPE_WHITE_PUSH, D::Right)},
        {"transition-6-black-push-up", MID, tr(T::TYPE_BLACK_PUSH, D::Up)},
        {"transition-6-black-push-down", MID, tr(T::TYPE_BLACK_PUSH, D::Down)},
        {"transition-7-open-up-merge", MID, tr(T::TypeOpenUP, D::UpDownMerge)},
        {"transition-7-open-up-expand", AFTER_HOLD, tr(T::TypeOpenUP, D::UpDownExpand)},
        {"addon-2-white-flash", 0.1f, ad(eAddonType::TYPE_WHITE_SHAKE)},
        {"addon-3-black-flash", 0.1f, ad(eAddonType::TYPE_BLACK_SHAKE)},
        {"addon-4-open-eye-0.5s", 0.5f, ad(eAddonType::TYPE_OPEN_EYE)},
        {"addon-4-open-eye-3s", 3.0f, ad(eAddonType::TYPE_OPEN_EYE)},
        {"addon-4-open-eye-5s", 5.0f, ad(eAddonType::TYPE_OPEN_EYE)},
        {"addon-5-film-bars-1s", 1.0f, ad(eAddonType::TypeMovie)},
        {"addon-5-film-bars-in", 2.5f, ad(eAddonType::TypeMovie)},
        {"weather-3-snow", 3.0f, ov("SkyReadSnow")},
        {"weather-4-rain", 3.0f, ov("SkyReadRain")},
        {"weather-5-fog", 3.0f, ov("SkyFog")},
        {"weather-6-fog-large", 3.0f, ov("SkyFogLarge")},
        {"weather-lightning-light", 0.5f,
         [](Eng::Node& f) {
             // This picture needs two parts: the rain overlay switched on, and a fixed intensity
             // for the light on SkyLightning.
             Overlay(f, "SkyReadRain");
             if (Eng::Node* n = f.Find("SkyLightning"))
                 if (auto* light = n->GetComponent<Eng::WeatherOverlay>()) light->SetIntensity(0.35f);
         }},
        {"filter-7-gray", 1.0f, fi(eWeatherType::TYPE_GRAY)},
        {"filter-8-drunk", 1.0f, fi(eWeatherType::TYPE_DRUNK)},
        {"filter-9-gray-fog", 3.0f,
         [](Eng::Node& f) {
             Overlay(f, "SkyFogLarge");
             Filter(eWeatherType::TYPE_GRAY_FOG);
         }},
        {"filter-10-green-posterize", 1.0f, fi(eWeatherType::TYPE_GREEN)},
        {"filter-11-red-orange-yuv", 1.0f, fi(eWeatherType::TYPE_RED_ORANGE)},
        {"filter-12-rainstorm", 2.0f, fi(eWeatherType::TYPE_RAINSTORM_NORMAL)},
        {"filter-13-rainstorm-slow", 2.0f, fi(eWeatherType::TYPE_RAINSTORM_SLOW)},
        {"screen-white", 0.5f, [](Eng::Node& f) { Screen(f, "white"); }},
        {"screen-black", 0.5f, [](Eng::Node& f) { Screen(f, "black"); }},
    };
}

// The reading template with the background, two portraits and a line of text.
Eng::Result<Eng::Node*> MakeFrame(Eng::App& app) {
    auto made =
        Eng::TemplateLibrary::Instance().Instantiate("UIReadPanel", app.Root().Layer(Eng::UILayer::Common));
    if (!made) return Eng::Fail(made.error());
    Eng::Node* frame = made.value();
    const std::filesystem::path cache = Eng::Paths::AssetsDir() / "CS" / "FilesCache";
    if (Eng::Node* back = frame->Find("mIvBack"))
        if (auto* image = back->GetComponent<Eng::RawImage>()) {
            // A texture that does not load leaves the image's own one in place; the frame is still
            // used.
            auto texture = Eng::Texture::Load(cache / BACKGROUND);
            if (texture) image->texture = texture.value();
            image->SetColor(Eng::Color{1, 1, 1, 1});
        }
    if (Eng::Node* front = frame->Find("mIvFront")) front->SetActive(false);
    if (Eng::Node* text = frame->Find("mTvCont"))
        if (auto* t = text->GetComponent<TypewriterText>()) {
            t->SetText(LINE);
            // Completes the line now, so typing progress does not differ between pictures taken at
            // different times.
            t->ShowFinish();
        }
    if (auto* spine = Part<PanelSpine>(*frame, PanelSpine::Name)) {
        std::vector<std::shared_ptr<JRoleDataInfo>> roles;
        // A bundle that fails to load is skipped, leaving one portrait or none. Ids follow i, not
        // the list's size: if the first bundle fails, the remaining role has id 2 and nobody
        // matches speaker 1. They start at 1 because ShowSpine takes 0 as no speaker.
        for (int i = 0; i < 2; ++i) {
            auto bundle = Eng::SkeletonBundle::Load(cache / (std::string(PORTRAITS[i]) + ".unity3di"));
            if (!bundle) continue;
            auto role = std::make_shared<JRoleDataInfo>();
            role->roleid = i + 1;
            role->spinecover = PORTRAITS[i];
            // The lambda holds this shared pointer, so the bundle lives as long as the role record
            // can be asked for it.
            std::shared_ptr<void> b = bundle.value();
            role->FuncTargetSpine = [b](const std::string&) { return b; };
            roles.push_back(role);
        }
        spine->ShowSpine(roles, 1);
    }
    return frame;
}

}  // namespace

// Returns the number of pictures written. The first failure ends the run with its error, and the
// files saved before it stay in the directory.
Eng::Result<int> WriteReadingShots(Eng::App& app, Eng::SdlBackend& window, const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return Eng::Fail("cannot make " + dir.string() + ": " + ec.message());
    int written = 0;
    for (const Shot& shot : Shots()) {
        Eng::Random::Seed(2024);  // the same particles in every run
        // Done before the frame is built, so that tweens started while building it are kept and
        // none from earlier screens run on into the picture.
        Eng::TweenManager::KillAll();
        Eng::PostEffects::Get().Reset();
        auto frame = MakeFrame(app);
        if (!frame) return Eng::Fail(frame.error());
        app.Step(2);  // the portraits' first animation frame
        shot.go(*frame.value());
        app.RunFor(shot.at);
        const std::string path = (dir / (shot.name + ".png")).string();
        if (auto st = window.SaveScreenshot(app.Root(), path); !st) return Eng::Fail(st.error());
        ++written;
        // Filters are closed and tweens killed while the frame still exists; only then is it
        // destroyed, and one step runs before the next frame is built.
        CameraEffectManager::Instance().CloseAllEffect(static_cast<int>(eWeatherType::TYPE_NULL));
        Eng::TweenManager::KillAll();
        frame.value()->Destroy();
        app.Step(1);
    }
    // Leaves the shared post effects reset for whatever the app draws after the last picture.
    Eng::PostEffects::Get().Reset();
    return written;
}

}  // namespace Qel
