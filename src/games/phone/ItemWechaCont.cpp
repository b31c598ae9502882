// ItemWechaCont: the bubble's text and avatar.
#include "src/games/phone/ItemWechaCont.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/Texture.h"
#include "engine/gfx/text/TextLayout.h"
#include "engine/scene/Node.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/layout/LayoutElement.h"
#include "src/data/JRoleMap.h"
#include "src/res/Texture2DRes.h"
#include "src/res/framework/Res.h"
#include "src/res/framework/ResLoader.h"

namespace Qel {

void ItemWechaCont::ShowData(const std::shared_ptr<JConInfo>& conInfo,
                             const std::shared_ptr<ResLoader>& resLoader, float rowWidth) {
    Bubble = node()->Find("Bubble");
    mTvText = Bubble ? Bubble->Find<Eng::Text>("mTvText") : nullptr;
    mIvHeader = node()->Find<Eng::Image>("mIvHeader");
    if (mTvText) mTvText->SetText(conInfo ? conInfo->ShowText : "");
    Fit(rowWidth);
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

void ItemWechaCont::Fit(float rowWidth) {
    if (!Bubble || !mTvText) return;
    // The text's own margins inside the bubble are the template's (its size delta).
    const Eng::Vec2 margin = mTvText->node()->Transform().SizeDelta();
    const float padX = -margin.x, padY = -margin.y;
    const float maxText = std::max(1.0f, rowWidth - AVATAR_ROOM - padX);
    const std::string& text = mTvText->GetText();
    const Eng::TextSettings& settings = mTvText->Settings();
    // One unit more than measured, so the text laid out at that width keeps its one line.
    const float width = std::min(std::ceil(Eng::TextLayout::PreferredWidth(text, settings)) + 1, maxText);
    const float height = Eng::TextLayout::PreferredHeight(text, settings, width);
    Eng::RectTransform& bubble = Bubble->Transform();
    const float bubbleHeight = std::max(MIN_BUBBLE_HEIGHT, std::ceil(height) + padY);
    bubble.SetSizeDelta({width + padX, bubbleHeight});
    // The row: the bubble below its top margin, at least as high as the template's row.
    auto* row = node()->GetComponent<Eng::LayoutElement>();
    if (!row) return;
    if (mTemplateHeight < 0) mTemplateHeight = row->preferredHeight;
    const float rowHeight = std::max(mTemplateHeight, bubbleHeight - 2 * bubble.AnchoredPosition().y);
    row->preferredHeight = rowHeight;
    row->minHeight = rowHeight;
    row->SetDirty();
}

}  // namespace Qel
