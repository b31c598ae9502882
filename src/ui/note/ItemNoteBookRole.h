// ItemNoteBookRole: one cell of the notebook's role list (140 units tall): the role's
// avatar and name with its toggle in the list's group. Locked roles show "???" and a
// black silhouette of the avatar and take no clicks.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "src/data/JRoleMap.h"

namespace Eng {
class Button;
class RawImage;
class Text;
class Toggle;
class ToggleGroup;
}  // namespace Eng

namespace Qel {

class ResLoader;

class ItemNoteBookRole : public Eng::Component {
public:
    static constexpr const char* Template = "itemnotebookrole";  // the cell's template
    static inline const std::string LOCKED_NAME = "???";

    std::shared_ptr<JRoleMap> mItemData;                           // the role shown
    std::function<void(std::shared_ptr<JRoleMap>)> OnClickAction;  // an unlocked role was clicked
    Eng::Text* mTvName = nullptr;                                  // the name
    Eng::Toggle* mTgBack = nullptr;                                // on for the chosen role
    Eng::RawImage* mIvPic = nullptr;                               // the avatar
    Eng::Button* mBtnThis = nullptr;                               // the cell's click

    // Finds the parts (once, when the cell is made).
    void Bind();
    void SetData(std::shared_ptr<JRoleMap> data, ResLoader* loader, Eng::ToggleGroup* group, int currRoleID);
    void OnCellClick();
    void SetOnClickAction(std::function<void(std::shared_ptr<JRoleMap>)> action) {
        OnClickAction = std::move(action);
    }

    // The name the notebook shows for a role: the same as the name plate while reading.
    static std::string ShownName(const JRoleMap& role);
};

}  // namespace Qel
