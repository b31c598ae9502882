// PanelChapterSplash: the title picture and the card's tween sequence.
#include "src/reading/PanelChapterSplash.h"

#include "engine/core/tween/Tween.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/CanvasGroup.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/images/RawImage.h"
#include "src/core/JLog.h"
#include "src/data/IDataContext.h"
#include "src/data/JChapterMap.h"
#include "src/data/JReadDataMaps.h"
#include "src/res/framework/Res.h"
#include "src/res/framework/ResLoader.h"

namespace Qel {

namespace {
// Shows a chapter's title picture on a card that fades in, holds and fades out. ShowSplash asks
// the loader for the picture and starts the tween sequence without waiting for it, so a missing or
// failed picture does not stop finishCB. Deactivating the node at the end leads to OnDisable,
// which releases the picture.
constexpr const char* TAG = "PanelChapterSplash";
constexpr Eng::Color CLEAR_WHITE{1, 1, 1, 0};
}  // namespace

void PanelChapterSplash::Awake() {
    FindParts();
}

// Adds a CanvasGroup when the node has none, so the group is there for the fades; the title image
// may stay null, and its users check for that.
void PanelChapterSplash::FindParts() {
    mIvChapterTitle = node()->Find<Eng::RawImage>("mIvChapterTitle");
    mCanvasGroup = node()->GetComponent<Eng::CanvasGroup>();
    if (!mCanvasGroup) mCanvasGroup = node()->AddComponent<Eng::CanvasGroup>();
}

void PanelChapterSplash::OnDisable() {
    if (mIvChapterTitle) {
        mIvChapterTitle->texture.reset();
        // Without a texture the image would show as a plain white box, so it is made transparent
        // as well.
        mIvChapterTitle->SetColor(CLEAR_WHITE);
    }
}

void PanelChapterSplash::ShowSplash(std::function<void()> finishCB, const JChapterMap& chapterMap,
                                    ResLoader* resLoader) {
    // An unset group means that Awake has not run yet.
    if (!mCanvasGroup) FindParts();
    // The node's name serves as tween id, so showing the card again stops its earlier sequence.
    // Nodes that use this panel need distinct names.
    const std::string id = node()->Name();
    Eng::TweenManager::Kill(id);
    node()->SetActive(true);

    std::string picture = chapterMap.titleimg;
    // A sub-chapter without a picture borrows its parent's: with pchapterid 3 and an empty
    // titleimg, the picture of chapter 3 is used, if the maps hold it.
    if (picture.empty() && chapterMap.pchapterid > 0)
        if (const JReadDataMaps* maps = DataContext::ReadMaps())
            if (auto parent = maps->ChapterContainer().GetMapDataById(chapterMap.pchapterid))
                picture = parent->titleimg;
    if (picture.empty()) {
        JLog::E(EMPTY_TITLE + std::to_string(chapterMap.chapterid), TAG);
    } else if (resLoader) {
        Eng::Ref<PanelChapterSplash> self(this);
        resLoader->Add2Load("texture:" + picture, [self](bool ok, Res& res) {
            PanelChapterSplash* p = self.Get();
            // The load can finish after the panel is gone, so it is looked up again here.
            if (!p || !ok || !p->mIvChapterTitle) return;
            auto texture = res.AssetAs<Eng::Texture>();
            if (!texture) return;
            p->mIvChapterTitle->texture = texture;
            // Has to follow the assignment, because the size is taken from the texture.
            p->mIvChapterTitle->SetNativeSize();
            p->mIvChapterTitle->SetColor(CLEAR_WHITE);
        });
        resLoader->LoadAsync();
    }

    Eng::Ref<PanelChapterSplash> self(this);
    Eng::Ref<Eng::CanvasGroup> group(mCanvasGroup);
    Eng::Ref<Eng::RawImage> title(mIvChapterTitle);
    // Each fade starts from the group's current alpha and does nothing once the group is gone.
    auto groupTo = [group](float alpha, float duration) {
        return Eng::Tween::To([group] { return group ? group->alpha : 0.0f; },
                              [group](float a) {
                                  if (group) group->alpha = a;
                              },
                              alpha, duration);
    };
    auto titleIn = Eng::Tween::To([title] { return title ? title->color.a : 0.0f; },
                                  [title](float a) {
                                      if (title) title->SetColor(title->color.WithAlpha(a));
                                  },
                                  1.0f, FADE_IN);
    Eng::Tween::Sequence()
        ->Append(groupTo(1, FADE_IN))
        ->Append(titleIn)
        ->AppendInterval(HOLD)
        ->AppendCallback([finishCB = std::move(finishCB)] {
            if (finishCB) finishCB();
        })
        ->Append(groupTo(0, FADE_OUT))
        ->AppendCallback([self] {
            if (PanelChapterSplash* p = self.Get()) p->node()->SetActive(false);
        })
        ->SetId(id);
}

}  // namespace Qel
