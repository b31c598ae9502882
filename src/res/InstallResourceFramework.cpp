// InstallResourceFramework: the resource subsystem's start-up points.
#include "src/res/InstallResourceFramework.h"

#include <memory>

#include "engine/app/App.h"
#include "src/core/IResLocalFiles.h"
#include "src/core/JLog.h"
#include "src/core/MainContainer.h"
#include "src/core/StartupHooks.h"
#include "src/res/AudioClipRes.h"
#include "src/res/LocalTextRes.h"
#include "src/res/ResLocalFilesServices.h"
#include "src/res/SpineABRes.h"
#include "src/res/Texture2DRes.h"
#include "src/res/framework/ResFactory.h"
#include "src/res/framework/ResMgr.h"
#include "src/res/media/QelAudioUtils.h"

namespace Qel {

// Puts callbacks into the start-up hooks and the container's registrations; the work inside them
// is done when those callbacks are called, not here. None of them captures anything, so they do
// not depend on the lifetime of a local object.
void InstallResourceFramework() {
    auto& hooks = StartupHooks::Get();
    hooks.RegisterResourceCreator = [](const std::string& tag) {
        // Tags are compared here without the colon that the kinds' own Tag constants carry:
        // "audioclip" here, "audioclip:" in AudioClipRes. An unknown tag is logged and adds no
        // creator.
        if (tag == "spine")
            ResFactory::AddResCreator(std::make_shared<TagResCreator<SpineABRes>>());
        else if (tag == "text")
            ResFactory::AddResCreator(std::make_shared<TagResCreator<LocalTextRes>>());
        else if (tag == "audioclip")
            ResFactory::AddResCreator(std::make_shared<TagResCreator<AudioClipRes>>());
        else if (tag == "texture")
            ResFactory::AddResCreator(std::make_shared<TagResCreator<Texture2DRes>>());
        else
            JLog::E("unknown resource creator tag: " + tag);
    };
    hooks.InitResourceFramework = [] {
        // The current app is looked up when the hook runs, so it has to exist by then, not at
        // installation.
        if (Eng::App* app = Eng::App::Current())
            ResMgr::Instance().AttachTo(*app);
        else
            JLog::E("resource framework started without an app: loads will not advance");
    };
    hooks.SetAudioVolumes = [](float music, float sound) { QelAudioUtils::SetVolumes(music, sound); };
    MainContainer::AddRegistration([](MainContainer& c) {
        // Registered under the interface, so users ask for IResLocalFiles and need not know the
        // class.
        c.RegisterInstance<IResLocalFiles>(std::make_shared<ResLocalFilesServices>());
    });
}

}  // namespace Qel
