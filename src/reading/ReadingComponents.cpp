// RegisterReadingComponents: the reading scripts and the typing-delay hook.
#include "src/reading/ReadingComponents.h"

#include "engine/gfx/WeatherOverlay.h"
#include "engine/scene/template/ComponentRegistry.h"
#include "src/core/StartupHooks.h"
#include "src/reading/Lightning.h"
#include "src/reading/PanelChapterSplash.h"
#include "src/reading/PanelCont.h"
#include "src/reading/PanelFeel.h"
#include "src/reading/PanelReadOption.h"
#include "src/reading/PanelReadSetting.h"
#include "src/reading/TypewriterText.h"

namespace Qel {

// Ties the component names used in templates to C++ classes, and template field names to the
// members or setters that receive their values. The strings are the contract with the templates:
// renaming a class or member is harmless to them, while changing a string breaks each template
// that uses it.
void RegisterReadingComponents() {
    using Eng::ComponentRegistry;
    ComponentRegistry::Register<TypewriterText>("TypewriterText")
        .Inherit("Text")
        .Field("fadeCharLength", &TypewriterText::m_FadeCharLength);
    ComponentRegistry::Register<PanelCont>("PanelCont").Field("asideColor", &PanelCont::mAsideTxtColor);
    ComponentRegistry::Register<PanelReadOption>("PanelReadOption");
    ComponentRegistry::Register<PanelChapterSplash>("PanelChapterSplash");
    ComponentRegistry::Register<PanelReadSetting>("PanelReadSetting");
    ComponentRegistry::Register<PanelFeel>("PanelFeel");
    // The colour and raycast flag are written straight to Graphic's members, while kind and
    // density go through setters. A kind is given as one of the five words listed here.
    ComponentRegistry::Register<Eng::WeatherOverlay>("WeatherOverlay")
        .Field("color", &Eng::Graphic::color)
        .Field("raycastTarget", &Eng::Graphic::raycastTarget)
        .Enum("kind", &Eng::WeatherOverlay::SetKind,
              {{"rain", Eng::WeatherOverlay::Kind::Rain},
               {"snow", Eng::WeatherOverlay::Kind::Snow},
               {"fog", Eng::WeatherOverlay::Kind::Fog},
               {"fogLarge", Eng::WeatherOverlay::Kind::FogLarge},
               {"light", Eng::WeatherOverlay::Kind::Light}})
        .Field("density", &Eng::WeatherOverlay::SetDensity);
    ComponentRegistry::Register<Lightning>("Lightning")
        .Field("targetLight", &Lightning::TargetLight)
        .Field("enabled", &Lightning::Enabled)
        .Field("minWaitTime", &Lightning::MinWaitTime)
        .Field("maxWaitTime", &Lightning::MaxWaitTime);
    // TextSpeed is static, so the hook needs no PanelCont instance and can set the delay before a
    // panel exists.
    StartupHooks::Get().SetTextSpeed = [](int msPerChar) { PanelCont::TextSpeed = msPerChar; };
}

}  // namespace Qel
