// ItemBookProp: one slot of the notebook's archive (template "preitembookprop"): a
// collected prop's icon and title on the unlocked background, or "???" on the locked one.
// Slots of odd index hang tilted; their titles stay level.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "src/data/JPanoramaPropInfo.h"

namespace Eng {
class Button;
class Image;
class RawImage;
class Text;
}  // namespace Eng

namespace Qel {

class ResLoader;

class ItemBookProp : public Eng::Component {
public:
    static constexpr const char* Template = "preitembookprop";
    static constexpr float TILT = -10;  // degrees around z of the odd slots
    static inline const std::string LOCKED_TITLE = "???";

    Eng::RawImage* mIvProp = nullptr;                // the icon
    Eng::Text* mTvTitle = nullptr;                   // the title
    Eng::Image* mThisImage = nullptr;                // the slot's background
    Eng::Button* mBtnThis = nullptr;                 // the slot's click
    Eng::Color mSpUnlock{0.91f, 0.886f, 0.839f, 1};  // background of a collected prop
    Eng::Color mSpLock{0.353f, 0.353f, 0.376f, 1};   // background of a locked slot

    void ShowInfo(int index, std::shared_ptr<JPanoramaPropInfo> info, ResLoader* loader,
                  std::function<void(std::shared_ptr<JPanoramaPropInfo>)> actionClick);
    // The record shown (null: locked).
    const std::shared_ptr<JPanoramaPropInfo>& Info() const { return mInfo; }

private:
    std::shared_ptr<JPanoramaPropInfo> mInfo;  // the record shown
};

}  // namespace Qel
