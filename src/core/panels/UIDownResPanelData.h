// The data of the update screen (UIDownResPanel): the manifest parts it installs and how.
#pragma once

#include <memory>

#include "engine/scene/panels/UIPanelData.h"
#include "src/data/JCheckUpdate.h"
#include "src/data/JPackConfigInfo.h"

namespace Qel {

class UIDownResPanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIDownResPanel";  // the panel it opens
    static constexpr int TYPE_ASSET = 0;     // unpack the archive packed with the application
    static constexpr int TYPE_DOWNLOAD = 1;  // download and install ResInfo

    std::shared_ptr<JUpdateInfo> UpdateInfo;      // the manifest's update part; not used by the screen
    std::shared_ptr<JResInfo> ResInfo;            // the packages to download and install
    int Type = TYPE_DOWNLOAD;                     // TYPE_DOWNLOAD or TYPE_ASSET
    std::shared_ptr<JPackConfigInfo> ConfigInfo;  // with TYPE_ASSET: travels with the unpack request
};

}  // namespace Qel
