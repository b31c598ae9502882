// ItemPanoramaProp: one prop in the panorama's toolbar (template "preitempanoramaprop"):
// its icon, a toggle that selects it for combining or opening a lock, and a detail button
// that opens the prop panel without archiving when the prop has a large picture.
#pragma once

#include <functional>
#include <memory>

#include "engine/scene/Component.h"

namespace Eng {
class Button;
class RawImage;
class Toggle;
}  // namespace Eng

namespace Qel {

class ResLoader;
struct JPanoramaPropInfo;

class ItemPanoramaProp : public Eng::Component {
public:
    Eng::RawImage* mIvProp = nullptr;              // the icon
    Eng::Toggle* mTgThis = nullptr;                // selects the prop (on the item's own node)
    Eng::Button* mBtnDetail = nullptr;             // opens the prop panel
    std::shared_ptr<JPanoramaPropInfo> mPropInfo;  // the prop

    // Keeps the record, loads the icon through `loader`, shows the detail button when the
    // prop has a large picture.
    void ShowData(std::shared_ptr<JPanoramaPropInfo> propInfo, const std::shared_ptr<ResLoader>& loader);
    // `chooseAction` runs on every change of the toggle.
    void SetChooseAction(std::function<void(bool)> chooseAction);
    bool IsChosen() const;

protected:
    void Awake() override;
};

}  // namespace Qel
