// The page-curl book: spreads, drag and animated flips, curl graphics.
#include "engine/ui/book/PageCurlBook.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/layout/LayoutRebuilder.h"
#include "engine/ui/book/PageCurl.h"

namespace Eng {

int PageCurlBook::LastPaper() const {
    return endFlippingPaper >= 0 ? endFlippingPaper : int(papers.size());
}

bool PageCurlBook::CanFlipRight() const {
    return mCurrent < LastPaper() && mFlip == FlipState::None;
}
bool PageCurlBook::CanFlipLeft() const {
    return mCurrent > startFlippingPaper && mFlip == FlipState::None;
}

void PageCurlBook::SetFronts(std::vector<Ref<Node>> fronts) {
    papers.resize(std::max(papers.size(), fronts.size()));
    for (size_t i = 0; i < fronts.size(); ++i) papers[i].front = fronts[i];
}

void PageCurlBook::SetBacks(std::vector<Ref<Node>> backs) {
    papers.resize(std::max(papers.size(), backs.size()));
    for (size_t i = 0; i < backs.size(); ++i) papers[i].back = backs[i];
}

void PageCurlBook::SetShown(const Ref<Node>& page, bool shown) {
    if (Node* n = page.Get()) n->SetActive(shown);
}

void PageCurlBook::SetCurrentPaper(int paper) {
    if (mFlip != FlipState::None) EndFlip(false);
    // Templates set the paper before the page references resolve: clamp only
    // against papers that exist (Start clamps again).
    mCurrent = std::max(0, paper);
    if (!papers.empty()) mCurrent = std::min(mCurrent, int(papers.size()));
    UpdatePages();
}

void PageCurlBook::UpdatePages() {
    for (int i = 0; i < int(papers.size()); ++i) {
        bool front = i == mCurrent, back = i == mCurrent - 1;
        if (mFlip != FlipState::None) {
            // Beneath a sheet turning left lie the back of the current paper (it lands
            // on the left) and the front of the next; beneath one turning right, the
            // back of the paper before the previous and the front of the current.
            if (mTurningLeft) {
                front = i == mCurrent + 1;
                back = i == mCurrent - 1;
            } else {
                front = i == mCurrent;
                back = i == mCurrent - 2;
            }
        }
        SetShown(papers[i].front, front);
        SetShown(papers[i].back, back);
    }
    if (Node* curl = mCurlNode.Get()) curl->SetActive(mFlip != FlipState::None);
}

Rect PageCurlBook::RightPage() const {
    const Rect r = node()->Transform().GetRect();
    return Rect{r.x + r.width * 0.5f, r.y, r.width * 0.5f, r.height};
}

Rect PageCurlBook::LeftPage() const {
    const Rect r = node()->Transform().GetRect();
    return Rect{r.x, r.y, r.width * 0.5f, r.height};
}

void PageCurlBook::EnsureCurls() {
    if (mCurlNode) return;
    Node* curl = Node::Create("curl", node());
    curl->Transform().SetAnchors(Vec2{0, 0}, Vec2{1, 1});
    curl->Transform().SetSizeDelta(Vec2{0, 0});
    auto* flat = curl->CreateChild("flat")->AddComponent<PageCurl>();
    auto* turned = curl->CreateChild("turned")->AddComponent<PageCurl>();
    for (Node* n : {flat->node(), turned->node()}) {
        n->Transform().SetAnchors(Vec2{0, 0}, Vec2{1, 1});
        n->Transform().SetSizeDelta(Vec2{0, 0});
    }
    flat->part = PageCurl::Part::Flat;
    turned->part = PageCurl::Part::Turned;
    flat->raycastTarget = turned->raycastTarget = false;
    mCurlNode = curl;
    mFlat = flat;
    mTurned = turned;
    curl->SetActive(false);
}

void PageCurlBook::ShowCurl(Vec2 corner) {
    EnsureCurls();
    mCurlNode->SetAsLastSibling();
    const Rect page = mTurningLeft ? RightPage() : LeftPage();
    const Vec2 limited = PageCurlGeometry::LimitCorner(page, mTurningLeft, corner);
    mCorner = limited;
    const std::pair<PageCurl*, const std::shared_ptr<RenderTexture>*> parts[] = {
        {mFlat.Get(), &mFlatPage}, {mTurned.Get(), &mTurnedPage}};
    for (const auto& [c, drawn] : parts) {
        if (!c) continue;
        if (*drawn) {
            // The page's own pixels, paper included: no tint on top.
            c->texture = *drawn;
            c->color = Color{1, 1, 1, 1};
        } else {
            c->texture = paperTexture;
            c->color = paperColor;
        }
        c->Set(page, mTurningLeft, limited);
    }
}

std::shared_ptr<RenderTexture> PageCurlBook::CapturePage(const Ref<Node>& pageRef, const Rect& localPage,
                                                         std::shared_ptr<RenderTexture> reuse) {
    Renderer* renderer = Renderer::Current();
    Node* page = pageRef.Get();
    if (!renderer || !renderer->IsReady() || !page || localPage.width <= 0 || localPage.height <= 0)
        return nullptr;
    const bool wasShown = page->ActiveSelf();
    if (!wasShown) page->SetActive(true);
    std::shared_ptr<RenderTexture> target;
    if (page->ActiveInHierarchy()) {
        // A page never shown yet has had no layout pass.
        LayoutRebuilder::ForceRebuildLayoutImmediate(page);
        const Affine2D toWorld = node()->Transform().LocalToWorld();
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (Vec2 corner :
             {Vec2{localPage.xMin(), localPage.yMin()}, Vec2{localPage.xMax(), localPage.yMin()},
              Vec2{localPage.xMin(), localPage.yMax()}, Vec2{localPage.xMax(), localPage.yMax()}}) {
            const Vec2 w = toWorld.TransformPoint(corner);
            x0 = std::min(x0, w.x), x1 = std::max(x1, w.x);
            y0 = std::min(y0, w.y), y1 = std::max(y1, w.y);
        }
        const Rect view{x0, y0, x1 - x0, y1 - y0};
        // As many texels as the page covers on screen, within what a GPU surely takes.
        const float scale = UIRoot::Current() ? UIRoot::Current()->ScaleFactor() : 1.0f;
        const int w = std::clamp(static_cast<int>(std::ceil(view.width * scale)), 1, 2048);
        const int h = std::clamp(static_cast<int>(std::ceil(view.height * scale)), 1, 2048);
        target = reuse && reuse->Width() == w && reuse->Height() == h ? std::move(reuse)
                                                                      : RenderTexture::Create(w, h);
        renderer->DrawToTexture(*page, view, *target, paperColor);
    }
    if (!wasShown) page->SetActive(false);
    return target;
}

void PageCurlBook::BeginFlip(bool toLeft) {
    mTurningLeft = toLeft;
    mFlip = FlipState::Dragging;
    const Rect page = toLeft ? RightPage() : LeftPage();
    // The turning sheet: the current paper turning left (its front faces up), the
    // previous one turning right (its back faces up). Its pages are drawn before
    // they are hidden; the folded part shows the other side (its UVs are mirrored).
    const int sheet = toLeft ? mCurrent : mCurrent - 1;
    if (sheet >= 0 && sheet < int(papers.size())) {
        const Paper& p = papers[sheet];
        // Each page is drawn where it lies when shown: fronts on the right, backs on the left.
        auto front = CapturePage(p.front, RightPage(), std::move(toLeft ? mFlatPage : mTurnedPage));
        auto back = CapturePage(p.back, LeftPage(), std::move(toLeft ? mTurnedPage : mFlatPage));
        mFlatPage = toLeft ? front : back;
        mTurnedPage = toLeft ? back : front;
    } else {
        mFlatPage = mTurnedPage = nullptr;
    }
    // The sheet's own page nodes are replaced by the curl while it turns (made
    // first, so the first turn shows it too).
    EnsureCurls();
    UpdatePages();
    ShowCurl(Vec2{toLeft ? page.xMax() : page.xMin(), page.yMin()});
}

void PageCurlBook::EndFlip(bool completed) {
    const bool toLeft = mTurningLeft;
    mFlip = FlipState::None;
    if (completed) mCurrent += toLeft ? 1 : -1;
    UpdatePages();
    if (completed) onFlip.Invoke(mCurrent);
}

bool PageCurlBook::FlipRight() {
    if (!CanFlipRight()) return false;
    BeginFlip(true);
    const Rect r = RightPage();
    mAnimFrom = mCorner;
    mAnimTo = Vec2{r.xMin() - r.width, r.yMin()};
    mAnimTime = 0;
    mAnimDuration = flipDuration;
    mAnimCompletes = true;
    mFlip = FlipState::Animating;
    return true;
}

bool PageCurlBook::FlipLeft() {
    if (!CanFlipLeft()) return false;
    BeginFlip(false);
    const Rect l = LeftPage();
    mAnimFrom = mCorner;
    mAnimTo = Vec2{l.xMax() + l.width, l.yMin()};
    mAnimTime = 0;
    mAnimDuration = flipDuration;
    mAnimCompletes = true;
    mFlip = FlipState::Animating;
    return true;
}

void PageCurlBook::OnBeginDrag(PointerEventData& e) {
    if (!interactable || mFlip != FlipState::None) return;
    const Vec2 local = node()->Transform().InverseTransformPoint(e.pressPosition);
    const bool rightHalf = local.x >= node()->Transform().GetRect().Center().x;
    if (rightHalf && CanFlipRight())
        BeginFlip(true);
    else if (!rightHalf && CanFlipLeft())
        BeginFlip(false);
    else
        return;
    ShowCurl(node()->Transform().InverseTransformPoint(e.position));
}

void PageCurlBook::OnDrag(PointerEventData& e) {
    if (mFlip != FlipState::Dragging) return;
    ShowCurl(node()->Transform().InverseTransformPoint(e.position));
}

void PageCurlBook::OnEndDrag(PointerEventData& e) {
    if (mFlip != FlipState::Dragging) return;
    // Past the spine the page finishes turning; otherwise it falls back.
    const float spine = node()->Transform().GetRect().Center().x;
    const bool completes = mTurningLeft ? mCorner.x < spine : mCorner.x > spine;
    const Rect page = mTurningLeft ? RightPage() : LeftPage();
    mAnimFrom = mCorner;
    if (completes)
        mAnimTo = mTurningLeft ? Vec2{page.xMin() - page.width, page.yMin()}
                               : Vec2{page.xMax() + page.width, page.yMin()};
    else
        mAnimTo = Vec2{mTurningLeft ? page.xMax() : page.xMin(), page.yMin()};
    const float distance = std::fabs(mAnimTo.x - mAnimFrom.x) / std::max(1.0f, page.width * 2);
    mAnimTime = 0;
    mAnimDuration = flipDuration * std::clamp(distance, 0.2f, 1.0f);
    mAnimCompletes = completes;
    mFlip = FlipState::Animating;
}

void PageCurlBook::Update() {
    if (mFlip != FlipState::Animating) return;
    mAnimTime += Time::deltaTime();
    const float t = mAnimDuration > 0 ? std::min(1.0f, mAnimTime / mAnimDuration) : 1.0f;
    const float eased = 1 - (1 - t) * (1 - t);  // out-quad: the sheet settles
    Vec2 corner = Vec2::Lerp(mAnimFrom, mAnimTo, eased);
    // The corner lifts on the way across, so the fold runs diagonally mid-turn.
    corner.y += std::sin(3.14159265f * eased) * RightPage().height * 0.15f;
    ShowCurl(corner);
    if (t >= 1.0f) EndFlip(mAnimCompletes);
}

void PageCurlBook::Start() {
    mCurrent = std::clamp(mCurrent, 0, std::max(0, int(papers.size())));
    UpdatePages();
}

void PageCurlBook::OnDisable() {
    if (mFlip != FlipState::None) EndFlip(mAnimCompletes && mFlip == FlipState::Animating);
    // A hidden book keeps no page pictures on the GPU; the next turn draws them again.
    mFlatPage.reset();
    mTurnedPage.reset();
}

}  // namespace Eng
