// ItemWechaCont: the bubble's text and avatar.
#include "src/games/phone/ItemWechaCont.h"

#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/Image.h"
#include "src/data/JRoleMap.h"
#include "src/res/Texture2DRes.h"
#include "src/res/framework/Res.h"
#include "src/res/framework/ResLoader.h"

namespace Qel {

void ItemWechaCont::ShowData(const std::shared_ptr<JConInfo>& conInfo,
                             const std::shared_ptr<ResLoader>& resLoader) {
    mTvText = node()->Find<Eng::Text>("mTvText");
    mIvHeader = node()->Find<Eng::Image>("mIvHeader");
    if (mTvText) mTvText->SetText(conInfo ? conInfo->ShowText : "");
    auto role = conInfo ? conInfo->GetRoleData() : nullptr;
    if (!role || !resLoader) return;
    const std::string name = role->savatar.empty() ? role->avatar : role->savatar;
    if (name.empty()) return;
    Eng::Ref<ItemWechaCont> self(this);
    resLoader->Add2Load(Texture2DRes::Tag + name, [self](bool ok, Res& res) {
        ItemWechaCont* item = self.Get();
        auto texture = ok ? res.AssetAs<Eng::Texture>() : nullptr;
        if (!item || !texture || !item->mIvHeader) return;
        item->mIvHeader->texture = texture;
        item->mIvHeader->SetColor(Eng::Color::White());
        item->mIvHeader->SetVerticesDirty();
    });
    resLoader->LoadAsync();
}

}  // namespace Qel
