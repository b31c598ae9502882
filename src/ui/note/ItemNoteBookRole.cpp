// ItemNoteBookRole: filling a role cell and its click.
#include "src/ui/note/ItemNoteBookRole.h"

#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/Toggle.h"
#include "src/core/ExtUtils.h"
#include "src/core/JLog.h"
#include "src/data/RoleNames.h"
#include "src/res/Texture2DRes.h"
#include "src/res/framework/Res.h"
#include "src/res/framework/ResLoader.h"

namespace Qel {

namespace {
constexpr const char* TAG = "ItemNoteBookRole";
}  // namespace

// Must run before SetData, which uses these pointers without looking them up again. UINotePanel's
// createCell calls it directly after adding the component.
void ItemNoteBookRole::Bind() {
    mTvName = node()->Find<Eng::Text>("mTvName");
    mTgBack = node()->Find<Eng::Toggle>("mTgBack");
    mIvPic = node()->Find<Eng::RawImage>("mIvPic");
    mBtnThis = node()->GetComponent<Eng::Button>();
}

std::string ItemNoteBookRole::ShownName(const JRoleMap& role) {
    // A renamed role shows its new name here as on the name plate.
    std::string name = RoleNames::DisplayName(role.roleid);
    // An empty display name falls back to the name in the role's record.
    return name.empty() ? role.rolename : name;
}

void ItemNoteBookRole::SetData(std::shared_ptr<JRoleMap> data, ResLoader* loader, Eng::ToggleGroup* group,
                               int currRoleID) {
    // Stored before anything else because the avatar callback compares against it and OnCellClick
    // reads it. With null data the cell's look stays as it was, but clicks do nothing.
    mItemData = data;
    if (!data) return;
    if (mTgBack) {
        mTgBack->SetGroup(group);
        // Restores the chosen mark on a reused cell without raising the toggle's change event:
        // with currRoleID 5, the cell of role 5 is set on and the others off.
        mTgBack->SetIsOnWithoutNotify(data->roleid == currRoleID);
    }
    // A reused cell still carries the listener of its last role. It has to go before the branch
    // below, or listeners would pile up and a locked role would react to clicks.
    ExtUtils::RemoveAllListeners(mBtnThis);
    if (data->unlock) {
        if (mTvName) mTvName->SetText(ShownName(*data));
        Eng::Ref<ItemNoteBookRole> self(this);
        ExtUtils::AddListenerWithCD(mBtnThis, [self] {
            if (ItemNoteBookRole* cell = self.Get()) cell->OnCellClick();
        });
    } else if (mTvName) {
        mTvName->SetText(LOCKED_NAME);
    }
    if (!mIvPic) return;
    // Drops the previous role's picture at once, so a reused cell shows nothing instead of the
    // wrong avatar while the new one loads.
    mIvPic->texture = nullptr;
    mIvPic->SetColor(mIvPic->color.WithAlpha(0));
    if (data->avatar.empty()) {
        JLog::E("角色头像avatar为空：" + data->rolename, TAG);
        return;
    }
    if (!loader) return;
    Eng::Ref<ItemNoteBookRole> self(this);
    // The callback keeps the record it was requested for. If the cell moves from role A to role B
    // while A's avatar is loading, mItemData no longer equals A's record and the late texture is
    // dropped.
    loader->Add2Load(Texture2DRes::Tag + data->avatar, [self, data](bool ok, Res& res) {
        ItemNoteBookRole* cell = self.Get();
        // A recycled cell may show another role by now.
        if (!cell || cell->mItemData != data || !cell->mIvPic || !ok) return;
        auto texture = res.AssetAs<Eng::Texture>();
        if (!texture) return;
        cell->mIvPic->texture = texture;
        // Unlocked roles in their colours, locked ones as a black silhouette.
        cell->mIvPic->SetColor(data->unlock ? Eng::Color{1, 1, 1, 1} : Eng::Color{0, 0, 0, 1});
    });
}

// Called by the button's listener and directly by UINotePanel::ShowRoleList for the first cell, so
// it tests the lock itself. The action set by the panel then leads to ShowRoleInfo.
void ItemNoteBookRole::OnCellClick() {
    if (!mItemData || !mItemData->unlock) return;
    if (mTgBack) mTgBack->SetIsOn(true);
    if (OnClickAction) OnClickAction(mItemData);
}

}  // namespace Qel
