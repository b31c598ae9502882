// Eng::PageCurlBook: a book of papers (each a front page and a back page) that
// the player leafs through by dragging a page corner or by animated flips left
// and right. A spread shows the back of paper i - 1 on the left and the front of
// paper i on the right. While a page turns, the book draws the sheet bent along
// the fold (PageCurl) over the pages beneath, showing the sheet's two pages as
// they were drawn into textures when the turn began (plain paper without a GPU).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Rect.h"
#include "engine/scene/Ref.h"
#include "engine/scene/events/EventHandlers.h"

namespace Eng {

class Node;
class PageCurl;
class RenderTexture;
class Texture;

class PageCurlBook : public Component,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
public:
    struct Paper {
        Ref<Node> front;  // shown on the right while the paper is current
        Ref<Node> back;   // shown on the left when the next paper is current
    };

    std::vector<Paper> papers;                   // in order
    int startFlippingPaper = 0;                  // the first paper that may be current
    int endFlippingPaper = -1;                   // the last (-1: the last paper + 1, the back cover)
    float flipDuration = 0.5f;                   // seconds of an animated flip (game time)
    bool interactable = true;                    // drags turn pages
    std::shared_ptr<Texture> paperTexture;       // turning sheet without a GPU to draw pages (null: plain)
    Color paperColor{0.91f, 0.886f, 0.839f, 1};  // its tint, and the paper under drawn pages

    // Invoked with the new current paper after every completed flip.
    Event<int> onFlip;

    int CurrentPaper() const { return mCurrent; }
    // Jumps without animation and refreshes the pages.
    void SetCurrentPaper(int paper);
    // Shows and hides the page nodes for the current spread.
    void UpdatePages();
    bool IsFlipping() const { return mFlip != FlipState::None; }
    // Animated flips; false when the book is at that end or already turning.
    bool FlipRight();
    bool FlipLeft();
    bool CanFlipRight() const;
    bool CanFlipLeft() const;

    // Template helpers: the papers from two equally long lists of page nodes.
    void SetFronts(std::vector<Ref<Node>> fronts);
    void SetBacks(std::vector<Ref<Node>> backs);

    void OnInitializePotentialDrag(PointerEventData& e) override {}
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

protected:
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    enum class FlipState { None, Dragging, Animating };

    int LastPaper() const;
    void BeginFlip(bool toLeft);
    void EndFlip(bool completed);
    // Corner rest places and the page rects in the book's space.
    Rect RightPage() const;
    Rect LeftPage() const;
    void ShowCurl(Vec2 corner);
    void EnsureCurls();
    static void SetShown(const Ref<Node>& page, bool shown);
    // Draws a page's subtree over `localPage` (book space) into a texture, shown
    // for the moment if hidden; null without a ready renderer or page. Reuses
    // `reuse` when its size fits.
    std::shared_ptr<RenderTexture> CapturePage(const Ref<Node>& page, const Rect& localPage,
                                               std::shared_ptr<RenderTexture> reuse);

    int mCurrent = 0;  // current paper
    FlipState mFlip = FlipState::None;
    bool mTurningLeft = false;                   // the right page turns towards the left (next paper)
    Vec2 mCorner{0, 0};                          // corner now
    Vec2 mAnimFrom{0, 0};                        // corner at the start of the animation
    Vec2 mAnimTo{0, 0};                          // corner at its end
    float mAnimTime = 0;                         // seconds into the animation
    float mAnimDuration = 0;                     // its length
    bool mAnimCompletes = true;                  // the animation ends the flip (false: falls back)
    Ref<Node> mCurlNode;                         // holds the two curl graphics
    Ref<PageCurl> mFlat;                         // the part of the turning sheet still flat
    Ref<PageCurl> mTurned;                       // the folded part
    std::shared_ptr<RenderTexture> mFlatPage;    // drawn page on the flat part (null: paper)
    std::shared_ptr<RenderTexture> mTurnedPage;  // drawn page on the folded part (null: paper)
};

}  // namespace Eng
