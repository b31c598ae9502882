// ItemBookProp: filling an archive slot.
#include "src/ui/note/ItemBookProp.h"

#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/ExtUtils.h"
#include "src/core/JLog.h"
#include "src/res/Texture2DRes.h"
#include "src/res/framework/Res.h"
#include "src/res/framework/ResLoader.h"

namespace Qel {

namespace {
constexpr const char* TAG = "ItemBookProp";
}  // namespace

// Finds its parts itself, so it needs no separate binding step; NotePropPageBack calls it right
// after adding the component. A null info makes a locked slot: it returns early, before a click
// listener or an icon load is set up.
void ItemBookProp::ShowInfo(int index, std::shared_ptr<JPanoramaPropInfo> info, ResLoader* loader,
                            std::function<void(std::shared_ptr<JPanoramaPropInfo>)> actionClick) {
    mIvProp = node()->Find<Eng::RawImage>("mIvProp");
    mTvTitle = node()->Find<Eng::Text>("mTvTitle");
    mThisImage = node()->GetComponent<Eng::Image>();
    mBtnThis = node()->GetComponent<Eng::Button>();
    mInfo = info;
    // The title hangs below the slot's node and inherits its tilt, so it is turned back by the
    // same angle: slot 1 gets -10 degrees, its title +10, which adds up to level. Even slots keep
    // the template's rotation.
    if (index % 2 == 1) {
        node()->Transform().SetLocalRotation(Eng::Vec3{0, 0, TILT});
        if (mTvTitle) mTvTitle->node()->Transform().SetLocalRotation(Eng::Vec3{0, 0, -TILT});
    }
    // The icon stays invisible until its texture has arrived, and so remains hidden for a locked
    // slot, an empty icon path, a missing loader or a failed load.
    if (mIvProp) mIvProp->SetColor(mIvProp->color.WithAlpha(0));
    if (!info) {
        if (mThisImage) mThisImage->SetColor(mSpLock);
        if (mTvTitle) mTvTitle->SetText(LOCKED_TITLE);
        return;
    }
    if (mTvTitle) mTvTitle->SetText(info->title);
    if (mThisImage) mThisImage->SetColor(mSpUnlock);
    // The listener holds its own shared pointer to the record, so the record outlives the list it
    // came from.
    if (actionClick) ExtUtils::AddListenerWithCD(mBtnThis, [actionClick, info] { actionClick(info); });
    if (info->icon.empty()) {
        JLog::E("档案道具的icon为空:" + std::to_string(info->proid), TAG);
        return;
    }
    if (!loader) return;
    Eng::Ref<ItemBookProp> self(this);
    // The request is added here, and UINotePanel::ShowPropCor calls LoadAsync after the whole page
    // is filled. The slot may be gone when the answer comes, hence the Ref.
    loader->Add2Load(Texture2DRes::Tag + info->icon, [self](bool ok, Res& res) {
        ItemBookProp* slot = self.Get();
        if (!slot || !slot->mIvProp || !ok) return;
        auto texture = res.AssetAs<Eng::Texture>();
        if (!texture) return;
        slot->mIvProp->texture = texture;
        slot->mIvProp->SetColor(Eng::Color{1, 1, 1, 1});
    });
}

}  // namespace Qel
