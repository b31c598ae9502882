// The data of the prop panel (a prop's large picture, optionally archiving it) and of the
// detail panel (the same view without archiving).
#pragma once

#include <functional>
#include <memory>

#include "engine/scene/panels/UIPanelData.h"

namespace Qel {

struct JPanoramaPropInfo;

class UIPropPanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIPropPanel";  // the panel it opens

    std::shared_ptr<JPanoramaPropInfo> propInfo;                            // the prop shown
    std::function<void(std::shared_ptr<JPanoramaPropInfo>)> CollectAction;  // after the server archived it
    bool CanCollect = false;                                                // archive the prop on open
};

class UIPropDetailPanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIPropDetailPanel";  // the panel it opens

    std::shared_ptr<JPanoramaPropInfo> propInfo;  // the prop shown
};

}  // namespace Qel
