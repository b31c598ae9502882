// ItemPanoramaProp: icon loading, the toggle and the detail button.
#include "src/explore/panorama/ItemPanoramaProp.h"

#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/Toggle.h"
#include "src/core/ExtUtils.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIPropPanelData.h"
#include "src/data/JPanoramaPropInfo.h"
#include "src/res/Texture2DRes.h"
#include "src/res/framework/Res.h"
#include "src/res/framework/ResLoader.h"

namespace Qel {

// Fills one toolbar item from a prop record. Awake looks up the toggle, icon and detail button, so
// it must run before ShowData and SetChooseAction, which skip parts that are null. ShowData keeps
// the record, requests the icon through the caller's loader and enables the detail button when
// showimg is set. Selection lives in the toggle alone: SetChooseAction listens to it and IsChosen
// reads it.
void ItemPanoramaProp::Awake() {
    mTgThis = node()->GetComponent<Eng::Toggle>();
    mIvProp = node()->Find<Eng::RawImage>("mIvProp");
    mBtnDetail = node()->Find<Eng::Button>("mBtnDetail");
    if (mBtnDetail) mBtnDetail->node()->SetActive(false);
}

void ItemPanoramaProp::ShowData(std::shared_ptr<JPanoramaPropInfo> propInfo,
                                const std::shared_ptr<ResLoader>& loader) {
    mPropInfo = std::move(propInfo);
    if (!mPropInfo) return;
    if (!mPropInfo->icon.empty() && loader) {
        Eng::Ref<ItemPanoramaProp> self(this);
        loader->Add2Load(Texture2DRes::Tag + mPropInfo->icon, [self](bool ok, Res& res) {
            auto tex = ok ? res.AssetAs<Eng::Texture>() : nullptr;
            auto* item = self.Get();
            // The loader is the caller's and can outlive this item, so the Ref is checked first.
            // After a failed load the icon keeps the look it had.
            if (!item || !tex || !item->mIvProp) return;
            item->mIvProp->texture = tex;
            item->mIvProp->SetColor(Eng::Color{1, 1, 1, 1});
            // The toggle underneath takes the clicks.
            item->mIvProp->raycastTarget = false;
        });
        loader->LoadAsync();
    }
    if (!mPropInfo->showimg.empty() && mBtnDetail) {
        mBtnDetail->node()->SetActive(true);
        // The handler holds its own shared pointer, which keeps the record alive and spares it
        // from reaching back to the item.
        auto prop = mPropInfo;
        ExtUtils::AddListenerWithCD(mBtnDetail, [prop] {
            auto data = std::make_shared<UIPropPanelData>();
            data->propInfo = prop;
            UIManager::Open(UIPropPanelData::PanelName, data);
        });
    }
}

void ItemPanoramaProp::SetChooseAction(std::function<void(bool)> chooseAction) {
    // An empty function is left out, since calling an empty std::function throws.
    if (mTgThis && chooseAction) mTgThis->onValueChanged.AddListener(std::move(chooseAction));
}

bool ItemPanoramaProp::IsChosen() const {
    return mTgThis && mTgThis->IsOn();
}

}  // namespace Qel
