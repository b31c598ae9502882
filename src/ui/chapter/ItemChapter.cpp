// ItemChapter: the card's layout, grey look, number, description button and cover.
#include "src/ui/chapter/ItemChapter.h"

#include <string>

#include "engine/gfx/Material.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITextures.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/JLog.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIChapterListPanelData.h"
#include "src/core/shell/ShellUI.h"

namespace Qel {

// Fills one card of the chapter list from its entry. SetData runs FindParts first, which looks the
// child nodes up once and keeps the pointers; a part that was not found stays null and its step is
// skipped. The entry stays in mInfo for Info(). The cover arrives separately through ShowCover,
// which has no image to write to until FindParts has run.
void ItemChapter::FindParts() {
    if (mFound) return;
    mFound = true;
    for (int d = 0; d < 10; ++d) ChapterNumPic[d] = DIGIT_PREFIX + std::to_string(d) + ".png";
    Eng::Node* n = node();
    mIvDirect = n->Find("mIvDirect");
    mIvChapterPic = n->Find<Eng::Image>("mIvChapterPic");
    PanelCont = n->Find("PanelCont");
    mBtnThis = PanelCont ? PanelCont->GetComponent<Eng::Button>() : nullptr;
    mTvTitle = n->Find<Eng::Text>("mTvTitle");
    mBtnDesc = n->Find<Eng::Button>("mBtnDesc");
    mIvLight = n->Find("mIvLight");
    mIvNumLeft = n->Find<Eng::Image>("mIvNumLeft");
    mIvNumRight = n->Find<Eng::Image>("mIvNumRight");
}

// Both results are valid indexes into ChapterNumPic for every n: 7 gives {0, 7}, 12 gives {1, 2},
// 123 also gives {1, 2}, and -3 gives {0, 0}.
std::pair<int, int> ItemChapter::NumberDigits(int n) {
    if (n <= 9) return {0, n < 0 ? 0 : n};
    const std::string text = std::to_string(n);
    return {text[0] - '0', text[1] - '0'};
}

void ItemChapter::SetData(std::shared_ptr<JChapterStructMap> info, int index,
                          std::shared_ptr<Eng::Material> mat) {
    FindParts();
    mInfo = std::move(info);
    const bool odd = index % 2 != 0;
    if (PanelCont) PanelCont->Transform().SetAnchoredPosition(odd ? ChapterUp : ChapterDown);
    if (mIvDirect) {
        mIvDirect->Transform().SetAnchoredPosition(odd ? DirectDown : DirectUp);
        Eng::Vec3 s = mIvDirect->Transform().LocalScale();
        // Only y is flipped, so an odd card's arrow is mirrored vertically while its x and z scale
        // stay.
        s.y = odd ? -1.0f : 1.0f;
        mIvDirect->Transform().SetLocalScale(s);
    }
    if (!mInfo->ChapterInfo) {
        for (auto* img : node()->GetComponentsInChildren<Eng::Image>(true)) img->material = mat;
        for (auto* raw : node()->GetComponentsInChildren<Eng::RawImage>(true)) raw->material = mat;
    }
    if (mBtnDesc) {
        std::weak_ptr<JChapterStructMap> weak = mInfo;
        // Clearing first keeps a second SetData on the same card from stacking listeners. The
        // listener holds the entry weakly, so a tap after the entry is gone does nothing.
        mBtnDesc->onClick->RemoveAllListeners();
        mBtnDesc->onClick->AddListener([weak] {
            auto entry = weak.lock();
            if (!entry) return;
            if (!entry->ChapterInfo) {
                ShowToast(NOT_OPEN);
            } else if (entry->intro.empty()) {
                ShowToast(EMPTY_INTRO);
            } else {
                auto d = std::make_shared<UIChapterDescPanelData>();
                d->ChapterMap = entry;
                UIManager::Open(UIChapterDescPanelData::PanelName, d);
            }
        });
    }
    if (mTvTitle) mTvTitle->SetText(mInfo->title);
    const auto [left, right] = NumberDigits(index + 1);
    if (mIvNumLeft) mIvNumLeft->texture = Eng::UITextures::Load(ChapterNumPic[left]);
    if (mIvNumRight) mIvNumRight->texture = Eng::UITextures::Load(ChapterNumPic[right]);
}

// A null texture leaves the card as it is; white removes the image's tint, so the cover shows in
// its own colours.
void ItemChapter::ShowCover(std::shared_ptr<Eng::Texture> texture) {
    if (!texture || !mIvChapterPic) return;
    mIvChapterPic->texture = std::move(texture);
    mIvChapterPic->SetColor(Eng::Color{1, 1, 1, 1});
}

}  // namespace Qel
