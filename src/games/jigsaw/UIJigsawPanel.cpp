// UIJigsawPanel: cutting the picture, shuffling, the sliding moves, the solved check,
// the achievement window and the skip after five minutes.
#include "src/games/jigsaw/UIJigsawPanel.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/tween/Tween.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/layout/GridLayoutGroup.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/EventUI.h"
#include "src/core/ExtUtils.h"
#include "src/core/IToastService.h"
#include "src/core/JLog.h"
#include "src/core/MsgCenter.h"
#include "src/core/UIMsg.h"
#include "src/core/shell/ShellUI.h"

namespace Qel {

namespace {
// Turns a loaded picture into a board of tile nodes and lets clicks rearrange them. Loading ends
// in OnPictures, which cuts, names and shuffles the textures and then builds a button for each, in
// that order because every step uses the result of the one before. From then on the board's state
// lives in the nodes: a tile's name is its home index, its sibling index is its current place, and
// zero alpha marks the gap. Solving and skipping both end in FinishGame, which runs once.
constexpr const char* TAG = "UIJigsawPanel";

Eng::RawImage* TileImage(Eng::Node* tile) {
    return tile ? tile->GetComponent<Eng::RawImage>() : nullptr;
}
}  // namespace

void UIJigsawPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    mDataHolder.Set(data);
    // Real time, so the achievement and skip limits do not depend on game time. Loading the
    // picture counts towards both.
    mStartTime = Eng::Time::realTimeAsDouble();
    mBtnClose = node()->Find<Eng::Button>("mBtnClose");
    mBtnJump = node()->Find<Eng::Button>("mBtnJump");
    if (auto* grid = node()->Find<Eng::GridLayoutGroup>("PanelGrid")) PanelGrid = grid->node();
    if (mBtnJump) {
        mBtnJump->node()->SetActive(false);
        Eng::Ref<UIJigsawPanel> self(this);
        ExtUtils::AddListenerWithCD(mBtnJump, [self] {
            if (UIJigsawPanel* p = self.Get()) p->ShowJumpPopup();
        });
    }

    std::vector<std::string> urls;
    // A null entry becomes an empty string, so the list keeps the order and length of PicSounds.
    for (const auto& ps : mData().PicSounds) urls.push_back(ps ? ps->img : std::string());
    Eng::Ref<UIJigsawPanel> self(this);
    LoadImage(urls, [self](Textures textures) {
        if (UIJigsawPanel* p = self.Get(); p && !p->IsClosed()) p->OnPictures(textures);
    });

    // The skip check: once a second on real time, until the button shows.
    Routines().Start([](UIJigsawPanel* p) -> Eng::Routine {
        // The panel comes in as a parameter because a coroutine copies its parameters into its own
        // frame, but not a lambda's captures, which would die with the temporary lambda. The
        // pointer is bare, so OnClose has to stop the routine.
        while (true) {
            co_await Eng::WaitReal(1.0f);
            // Checked once a second, so the button can appear up to about a second after the
            // limit.
            if (Eng::Time::realTimeAsDouble() - p->mStartTime > SKIP_SECONDS) {
                if (p->mBtnJump) p->mBtnJump->node()->SetActive(true);
                co_return;
            }
        }
    }(this));
}

void UIJigsawPanel::OnPictures(const Textures& textures) {
    // Only the first picture is used. Without it the panel closes and ActionDone is not called.
    if (textures.empty() || !textures.front()) {
        IToastService::Show(NO_PICTURE);
        Close();
        return;
    }
    SplitTexture(textures.front());
    RandomArray(mSprites);
    CreateImages();
    if (mBtnClose) {
        Eng::Ref<UIJigsawPanel> self(this);
        ExtUtils::AddListenerWithCD(mBtnClose, [self] {
            if (UIJigsawPanel* p = self.Get()) p->Close();
        });
    }
}

void UIJigsawPanel::SplitTexture(const std::shared_ptr<Eng::Texture>& picture) {
    m_texPlayer = picture;
    // Integer division drops what is left over: a picture 1000 pixels wide gives tiles of 333 and
    // loses the rightmost column. Leftover rows are lost at the top, since rows count from the
    // bottom.
    m_iMinWidth = picture->Width() / m_iMinPicColumnCount;
    m_iMinHeight = picture->Height() / m_iMinPicRowCount;
    // m_texPlayers is fixed at 3 by 3, so neither count may exceed 3.
    for (int i = 0; i < m_iMinPicColumnCount; ++i)
        for (int j = 0; j < m_iMinPicRowCount; ++j) m_texPlayers[i][j] = DePackTexture(i, j);
    // Reading order: the top row (j = 2) first, columns left to right.
    mSprites.clear();
    // This order gives each tile its home index. The bottom-right one (i = 2, j = 0) comes last,
    // at index 8, which is GAP_NAME.
    for (int j = m_iMinPicRowCount - 1; j >= 0; --j)
        for (int i = 0; i < m_iMinPicColumnCount; ++i) mSprites.push_back(m_texPlayers[i][j]);
}

std::shared_ptr<Eng::Texture> UIJigsawPanel::DePackTexture(int i, int j) {
    const int w = m_iMinWidth, h = m_iMinHeight;
    auto tile = std::make_shared<Eng::Texture>(w, h);
    tile->wrap = Eng::TextureWrap::Clamp;
    // The copy below assumes 4 bytes per pixel. A picture that is missing, has no pixels or uses
    // another format yields a tile with nothing copied into it.
    if (!m_texPlayer || !m_texPlayer->HasPixels() || m_texPlayer->Format() != Eng::TextureFormat::RGBA8 ||
        w <= 0 || h <= 0)
        return tile;
    // Rows are counted from the bottom here and stored from the top: tile row y (from the
    // bottom) is picture row h*j + y from the bottom.
    const int picH = m_texPlayer->Height();
    const int picW = m_texPlayer->Width();
    const uint8_t* src = m_texPlayer->Pixels();
    uint8_t* dst = tile->MutablePixels();
    for (int y = 0; y < h; ++y) {
        // For a 300 by 300 picture, the top line of a top tile (j = 2, y = 99) is 299 - (200 + 99)
        // = 0, the first stored row, and goes to tile row 0. For column i = 1 the copy starts 100
        // pixels, or 400 bytes, into that row.
        const int srcRow = picH - 1 - (h * j + y);
        const int dstRow = h - 1 - y;
        std::memcpy(dst + static_cast<size_t>(dstRow) * w * 4,
                    src + (static_cast<size_t>(srcRow) * picW + static_cast<size_t>(w) * i) * 4,
                    static_cast<size_t>(w) * 4);
    }
    return tile;
}

void UIJigsawPanel::RandomArray(std::vector<std::shared_ptr<Eng::Texture>>& sprites) {
    // Named before shuffling, so that each texture carries its home index wherever it ends up.
    for (size_t k = 0; k < sprites.size(); ++k)
        if (sprites[k]) sprites[k]->name = std::to_string(k);
    const int count = static_cast<int>(sprites.size());
    if (count == 0) return;
    static constexpr int MOVES[] = {1, -1, 3, -3};
    int gap = count - 1;
    for (int n = 0; n < SHUFFLE_MOVES; ++n) {
        // Moving the gap step by step keeps the board solvable, which a free shuffle would not. A
        // step of 1 may cross a row end, as from 2 to 3, which no click can do; those places are 3
        // cells apart, an odd distance like a real slide's 1, so the parity that decides
        // solvability still matches.
        const int target = gap + MOVES[Eng::Random::Range(0, 3)];
        // Moves off the board are skipped and still count.
        if (target < 0 || target >= count) continue;
        std::swap(sprites[gap], sprites[target]);
        gap = target;
    }
}

void UIJigsawPanel::CreateImages() {
    if (!PanelGrid) {
        JLog::E("PanelGrid missing", TAG);
        return;
    }
    auto& templates = Eng::TemplateLibrary::Instance();
    for (size_t k = 0; k < mSprites.size(); ++k) {
        const auto& texture = mSprites[k];
        if (!texture) {
            JLog::E("生成拼图失败，texture为空，索引：" + std::to_string(k), TAG);
            continue;
        }
        auto made = templates.Instantiate(ItemJigsaw, PanelGrid);
        if (!made.ok()) {
            JLog::E(made.error(), TAG);
            return;
        }
        Eng::Node* tile = made.value();
        // CalcResult compares this name with the tile's place in the grid.
        tile->SetName(texture->name);
        if (auto* image = TileImage(tile)) {
            image->texture = texture;
            // Zero alpha both hides the gap and identifies it: ClickReplace finds the gap by this
            // value.
            if (texture->name == GAP_NAME) image->SetColor(image->color.WithAlpha(0));
        }
        Eng::Ref<UIJigsawPanel> self(this);
        Eng::Ref<Eng::Node> tileRef(tile);
        ExtUtils::AddListenerWithCD(
            tile->GetComponent<Eng::Button>(),
            [self, tileRef] {
                UIJigsawPanel* p = self.Get();
                if (p && tileRef) p->ClickReplace(tileRef.Get());
            },
            TILE_CD);
    }
}

void UIJigsawPanel::ClickReplace(Eng::Node* obj) {
    if (!PanelGrid || !obj || mFinished) return;
    Eng::Node* gap = nullptr;
    for (Eng::Node* tile : PanelGrid->Children()) {
        Eng::RawImage* image = TileImage(tile);
        // An exact comparison works because CreateImages sets the alpha to exactly 0.
        if (image && image->color.a == 0) {
            gap = tile;
            break;
        }
    }
    if (!gap) return;
    if (gap == obj) {
        JLog::I("点击了透明，返回", TAG);
        return;
    }
    const Eng::Vec3 a = obj->Transform().LocalPosition();
    const Eng::Vec3 b = gap->Transform().LocalPosition();
    float distance = 0;
    // Only tiles in the gap's row or column go on; a diagonal one returns here.
    if (a.x == b.x)
        distance = std::fabs(a.y - b.y);
    else if (std::fabs(a.y - b.y) < 1e-7f)
        distance = std::fabs(a.x - b.x);
    else
        return;
    float cell = 0;
    if (auto* grid = PanelGrid->GetComponent<Eng::GridLayoutGroup>()) cell = grid->EffectiveCellSize().x;
    // With cells 200 wide, a neighbour 200 away may slide and a tile two places off, at 400, may
    // not. The cell's width also limits vertical moves, so this relies on square cells without
    // spacing.
    if (distance > cell) return;
    const int from = obj->SiblingIndex();
    const int to = gap->SiblingIndex();
    // Both indices are read before either node moves, since moving one shifts those between. With
    // the tile at 4 and the gap at 7, the tile goes to 7 and the gap slips to 6; putting the gap
    // at 4 then returns tiles 5 and 6 to their places.
    obj->SetSiblingIndex(to);
    gap->SetSiblingIndex(from);
    CalcResult();
}

void UIJigsawPanel::CalcResult() {
    if (!PanelGrid) return;
    const std::vector<Eng::Node*> tiles = PanelGrid->Children();
    Eng::Node* gap = nullptr;
    for (size_t k = 0; k < tiles.size(); ++k) {
        // The first tile out of place ends the check, so the code below runs only on a fully
        // ordered board.
        if (tiles[k]->Name() != std::to_string(k)) return;
        if (tiles[k]->Name() == GAP_NAME) gap = tiles[k];
    }
    JLog::I("正确了", TAG);
    if (Eng::RawImage* image = TileImage(gap)) {
        Eng::Ref<Eng::RawImage> ref(image);
        // The missing piece fades in while FinishGame already closes the panel; the Ref lets the
        // tween outlive the image.
        Eng::Tween::To([ref] { return ref ? ref->color.a : 1.0f; },
                       [ref](float v) {
                           if (ref) ref->SetColor(ref->color.WithAlpha(v));
                       },
                       1.0f, GAP_FADE);
    }
    FinishGame();
}

void UIJigsawPanel::FinishGame() {
    if (mFinished) return;
    // Set before ActionDone and Close, so that a second call from inside them returns at once.
    mFinished = true;
    // A skip cannot earn this, since its button appears only after 300 seconds and the limit is
    // 180.
    if (Eng::Time::realTimeAsDouble() - mStartTime < ACH_SECONDS) {
        UIMsg ach(EventUI::SteamUnlockAch, ACH_KEY);
        MsgCenter::Instance().SendMsg(ach);
    }
    // The callback is copied into a local, so it stays valid while it runs even if the panel's
    // data changes.
    if (auto done = mData().ActionDone) done();
    Close();
}

void UIJigsawPanel::ShowJumpPopup() {
    Eng::Ref<UIJigsawPanel> self(this);
    ShowPopup([self](UIPopupCommonData& d) {
        d.Content = SKIP_ASK;
        d.BtnRightText = SKIP_BUTTON;
        // The board may be solved or closed while the question is open, so the panel is checked
        // again on the click.
        d.ActionBtnRightClick = [self] {
            if (UIJigsawPanel* p = self.Get(); p && !p->IsClosed()) p->FinishGame();
        };
    });
}

void UIJigsawPanel::OnClose() {
    // Ends the skip check, which holds a bare pointer to this panel.
    Routines().StopAll();
    UILoadPanel::OnClose();
}

}  // namespace Qel
