// ItemChapterPoint: the flowchart's column layout. Every number below is part of the
// chart's look: the fans, return lines and seams only meet when they are exactly these.
//
// [SECTION] Copies of template parts
// [SECTION] Primitives
// [SECTION] Title and end items
// [SECTION] Branch point columns
// [SECTION] Return lines
#include "src/ui/chapter/ItemChapterPoint.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/ExtUtils.h"
#include "src/core/GlobalGameData.h"
#include "src/core/JLog.h"
#include "src/data/RecordJson.h"

namespace Qel {

namespace {
// Draws a chapter's flowchart as a row of columns made from copies of a template's line and
// markers. Make creates and binds an item; a Show method then places the title, draws the lines
// and reports their ends to SetItemWidth. A column reads mAllWidth, mLastPos and mEndMode of the
// one before it, so columns must be drawn from left to right. For a chosen option with nodes of
// its own, ShowPointNew reaches itself again through ShowNestedBranch, and CloseColumn hands each
// nested column's width and end to its parent before the parent goes on.
constexpr const char* TAG = "ItemChapterPoint";
constexpr float PI = 3.14159265358979f;

// Shortens numbers for the log: std::to_string always writes six decimals, so 80.500000 becomes
// "80.5" and 80.000000 loses its zeros and then the bare point, giving "80".
std::string Num(float v) {
    std::string s = std::to_string(v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}
std::string Pos(Eng::Vec2 v) {
    return "(" + Num(v.x) + ", " + Num(v.y) + ")";
}

bool HasNested(const JOption& o) {
    return o.subinfo && !o.subinfo->nodelist.empty();
}
bool IsDead(const JOption& o) {
    return o.subinfo && o.subinfo->stype == eBranchType::BRANCH_DEAD;
}
bool IsEnding(const JOption& o) {
    if (!o.subinfo) return false;
    const eBranchType t = o.subinfo->stype;
    return t == eBranchType::BRANCH_END_NICE || t == eBranchType::BRANCH_END_NOR ||
           t == eBranchType::BRANCH_END_BAD;
}

// [SECTION] Copies of template parts
// A part's copy: the same rect and the same images, children included (the parts are
// plain images; nothing else of them is drawn).
Eng::Node* CopyPart(const Eng::Node* src, Eng::Node* parent) {
    // The active flag is not copied, so GeneraLine and AddMarker switch the top node of their copy
    // on themselves.
    Eng::Node* n = Eng::Node::Create(src->Name(), parent);
    const Eng::RectTransform& s = src->Transform();
    Eng::RectTransform& t = n->Transform();
    t.SetAnchors(s.AnchorMin(), s.AnchorMax());
    t.SetPivot(s.Pivot());
    t.SetSizeDelta(s.SizeDelta());
    t.SetAnchoredPosition(s.AnchoredPosition());
    t.SetLocalScale(s.LocalScale());
    t.SetLocalRotation(s.LocalRotation());
    if (const auto* img = src->GetComponent<Eng::Image>()) {
        auto* copy = n->AddComponent<Eng::Image>();
        copy->color = img->color;
        copy->texture = img->texture;
        copy->material = img->material;
        // Copies must not catch touches, or lines and markers lying over a title would take its
        // taps.
        copy->raycastTarget = false;
        copy->type = img->type;
        copy->uvRect = img->uvRect;
        copy->border = img->border;
        copy->pixelsPerUnit = img->pixelsPerUnit;
        copy->fillCenter = img->fillCenter;
        copy->preserveAspect = img->preserveAspect;
    }
    for (const Eng::Node* child : src->Children()) CopyPart(child, n);
    return n;
}
}  // namespace

// Returns null when there is no factory, when the factory gives no node, or when Bind misses a
// part, so a non-null item has all its template parts and the drawing code uses them unchecked.
ItemChapterPoint* ItemChapterPoint::Make(const ItemFactory& factory, Eng::Node* parent) {
    Eng::Node* n = factory ? factory(parent) : nullptr;
    if (!n) {
        JLog::E("流程图节点模板创建失败", TAG);
        return nullptr;
    }
    auto* item = n->AddComponent<ItemChapterPoint>();
    if (!item->Bind()) return nullptr;
    return item;
}

bool ItemChapterPoint::Bind() {
    Eng::Node* n = node();
    mTvTitle = n->Find<Eng::Text>("mBtnTitle/mTvTitle");
    mBtnTitle = n->Find<Eng::Button>("mBtnTitle");
    mIvLineHor = n->Find("mIvLineHor");
    mIvUnlock = n->Find("mIvUnlock");
    mIvLock = n->Find("mIvLock");
    mIvFail = n->Find("mIvFail");
    mIvDone = n->Find("mIvDone");
    return mTvTitle && mBtnTitle && mIvLineHor && mIvUnlock && mIvLock && mIvFail && mIvDone;
}

Eng::Node* ItemChapterPoint::TitleBox() const {
    return mTvTitle ? mTvTitle->node()->Parent() : nullptr;
}

// Title position in the item's own space, and the base for the line coordinates. Read it only
// after PlaceTitle, since every placement changes it.
Eng::Vec2 ItemChapterPoint::P() const {
    return TitleBox()->Transform().AnchoredPosition();
}

Eng::Vec2 ItemChapterPoint::TitleSize() const {
    return TitleBox()->Transform().SizeDelta();
}

void ItemChapterPoint::PlaceTitle(Eng::Vec2 pos) {
    Eng::Node* box = TitleBox();
    box->SetActive(true);
    box->Transform().SetAnchoredPosition(pos);
}

// [SECTION] Primitives

Eng::Node* ItemChapterPoint::GeneraLine(Eng::Vec2 a, Eng::Vec2 b) {
    Eng::Node* line = CopyPart(mIvLineHor, node());
    line->SetActive(true);
    Eng::RectTransform& t = line->Transform();
    // With the pivot in the corner, the anchored position is the line's start and the rotation
    // turns around that point. A centred pivot would shift both ends.
    t.SetPivot({0, 0});
    t.SetAnchoredPosition(a);
    const Eng::Vec2 d = b - a;
    // From (0, 0) to (30, 40) the angle is about 53.13 degrees and the width 50; the height stays
    // the template's line thickness. A line of zero length gets angle 0.
    const float angle = (d.x == 0 && d.y == 0) ? 0.0f : std::atan2(d.y, d.x) * 180.0f / PI;
    t.SetRotationZ(angle);
    t.SetSizeDelta({std::sqrt(d.x * d.x + d.y * d.y), t.SizeDelta().y});
    mSegments.push_back(line);
    return line;
}

Eng::Vec2 ItemChapterPoint::SegmentStart(const Eng::Node* segment) {
    return segment->Transform().AnchoredPosition();
}

// Reverses GeneraLine: start plus width along the angle. A width of 50 at 53.13 degrees from (0,
// 0) gives back (30, 40).
Eng::Vec2 ItemChapterPoint::SegmentEnd(const Eng::Node* segment) {
    const Eng::RectTransform& t = segment->Transform();
    const float rad = t.LocalRotation().z * PI / 180.0f;
    const float w = t.SizeDelta().x;
    const Eng::Vec2 a = t.AnchoredPosition();
    return {a.x + w * std::cos(rad), a.y + w * std::sin(rad)};
}

// The result is in the parent's space, because the item's own x is added last. Nested items are
// children of this node, so their results are already in this item's space and compare directly
// with its segments. Starting from 0 means that lines left of the origin do not count.
float ItemChapterPoint::DrawnRight() const {
    float right = 0;
    for (const Eng::Node* seg : mSegments) right = std::max({right, SegmentStart(seg).x, SegmentEnd(seg).x});
    for (const ItemChapterPoint* n : mNested) right = std::max(right, n->DrawnRight());
    return node()->Transform().AnchoredPosition().x + right;
}

// The marker becomes a child of the line, so d is measured along the line and the marker turns
// with it.
Eng::Node* ItemChapterPoint::AddMarker(Eng::Node* segment, Eng::Node* marker, float d, bool resetScale) {
    Eng::Node* m = CopyPart(marker, segment);
    m->SetActive(true);
    if (resetScale) m->Transform().SetLocalScale({1, 1, 1});
    m->Transform().SetAnchoredPosition({d, 0});
    return m;
}

void ItemChapterPoint::SetItemWidth(float width, Eng::Vec2 endPos, eEndMode endMode) {
    JLog::I("调用SetItemWidth" + Num(width) + "," + Num(mItemWidth) + "," + Num(endPos.x), TAG);
    // Width, end mode and end position change together, so mLastPos belongs to the widest end
    // reported. After 400, a report of 300 or another 400 changes nothing, which makes the order
    // of equal reports matter.
    if (width > mItemWidth) {
        mItemWidth = width;
        mEndMode = endMode;
        mLastPos = endPos;
    }
}

// Draws the short stub of an option that was not chosen and returns its end; it does not touch the
// item width, so a caller that wants the stub counted passes the end to SetItemWidth.
Eng::Vec2 ItemChapterPoint::ShowLockLine(Eng::Vec2 startPos) {
    const Eng::Vec2 end{std::fabs(startPos.x) + static_cast<float>(mOptLineWidth / 2), startPos.y};
    Eng::Node* line = GeneraLine({startPos.x - 1, startPos.y - 1}, end);
    AddMarker(line, mIvLock, 50);
    return end;
}

void ItemChapterPoint::CheckStoreOP(Eng::Node* image, int chapterID) {
    // Without a highlighted chapter nothing lights up: options without an opchapterid
    // would otherwise all match the unset 0.
    if (mStoreChapterIdID == 0 || mStoreChapterIdID != chapterID || !image) return;
    // This runs while the column is being drawn, so mStoreChapterIdID and mActionStore must be set
    // before ShowPointNew is called.
    if (auto* img = image->GetComponent<Eng::Image>()) img->SetColor(CurrStoreColor);
    if (mActionStore) mActionStore();
}

void ItemChapterPoint::ShowMainStore() {
    if (mBtnTitle) {
        // A button without a target graphic falls back to the image on its own node.
        Eng::Graphic* g = mBtnTitle->targetGraphic.Get();
        if (!g) g = mBtnTitle->node()->GetComponent<Eng::Image>();
        if (g) g->SetColor(CurrStoreColor);
    }
    if (mTvTitle) {
        mTvTitle->SetColor(CurrStoreColor);
        mTvTitle->SetFontStyle(Eng::FontStyle::Bold);
    }
}

// [SECTION] Title and end items

void ItemChapterPoint::ShowFirstItem(const JChapterStructMap& info) {
    mTvTitle->SetText(info.title);
    const Eng::Vec2 size = TitleSize();
    const float itemH = node()->Transform().Size().y;
    // Example: a title 100 high in an item 800 high lands at y 550, and the line below ends 300
    // lower at 250. A column that follows then sees y0 under 300 and puts its title below.
    PlaceTitle({30, size.y + itemH * 0.5f + 50});
    const Eng::Vec2 p = P();
    const Eng::Vec2 s{p.x + size.x - 30, p.y};
    const Eng::Vec2 m{s.x + 80, s.y - 300};
    const Eng::Vec2 e{s.x + 130, s.y - 300};
    GeneraLine(s, m);
    GeneraLine(m, e);
    // The title's x is 30, so subtracting p.x and adding 30 gives e.x itself: a title 400 wide has
    // s.x 400, e.x 530 and a width of 530. The next column starts there.
    SetItemWidth(e.x - p.x + 30, e, eEndMode::Down);
    JLog::I("item长度" + Num(mItemWidth), TAG);
    mAllWidth = mItemWidth;
}

void ItemChapterPoint::ShowFirstItemHor(const JChapterStructMap& info) {
    mTvTitle->SetText(info.title);
    const Eng::Vec2 size = TitleSize();
    const float itemH = node()->Transform().Size().y;
    PlaceTitle({30, size.y + itemH * 0.5f});
    const Eng::Vec2 p = P();
    // Half the title height brings the line to the middle of the title. A title 100 high in an
    // item 800 high sits at y 500, so the line runs at 550, the first value for which the next
    // column puts its title above.
    const float y = p.y + size.y * 0.5f;
    const Eng::Vec2 e{p.x + size.x + 700, y};
    GeneraLine({p.x + size.x, y}, e);
    SetItemWidth(e.x - p.x + 30, e, eEndMode::Down);
    JLog::I("item长度" + Num(mItemWidth), TAG);
    mAllWidth = mItemWidth;
}

void ItemChapterPoint::ShowLastChapterPoint(ItemChapterPoint* preItem, const JChapterStructMap& info) {
    mPreItem = preItem;
    // preItem must not be null: its running width is this item's x, and the height of its last end
    // is where the incoming line continues.
    mAllWidth = preItem->mAllWidth;
    Eng::RectTransform& t = node()->Transform();
    t.SetAnchoredPosition({mAllWidth, t.AnchoredPosition().y});
    const float y0 = preItem->mLastPos.y;
    GeneraLine({0, y0}, {80, y0});
    mTvTitle->SetText("第" + std::to_string(info.index) + "章结尾");
    const Eng::Vec2 size = TitleSize();
    PlaceTitle({80, y0 - size.y * 0.5f});
    const Eng::Vec2 p = P();
    // The running width gets 100 more than the item's own width: with a title 300 wide the item is
    // 380 wide and mAllWidth grows by 480.
    mAllWidth += p.x + size.x + 100;
    SetItemWidth(p.x + size.x, p, eEndMode::Medium);
    t.SetSizeDelta({mItemWidth, t.SizeDelta().y});
}

// [SECTION] Branch point columns

bool ItemChapterPoint::IsChosen(const JOption& option) const {
    for (const auto& u : mUnlockOptList)
        if (u && u->opid == option.opid) return true;
    return false;
}

void ItemChapterPoint::ShowBranchEntry(Eng::Vec2 c) {
    const Eng::Vec2 e{c.x + 80, c.y + 270};
    GeneraLine(c, e);
    // The nested columns start from this entry line: they take their height from mLastPos, which
    // becomes e if this is the widest end so far, and their x from mSubAllWidth. SetItemWidth
    // therefore has to come before the addition.
    SetItemWidth(e.x - P().x, e, eEndMode::Down);
    mSubAllWidth += mItemWidth;
}

void ItemChapterPoint::ShowNestedBranch(int index, const JOption& option, Eng::Node* optionLine, Eng::Vec2 c,
                                        float left, const char* label) {
    CheckStoreOP(AddMarker(optionLine, mIvUnlock, left), option.opchapterid);
    ShowBranchEntry(c);
    for (const auto& j : option.subinfo->nodelist) {
        if (!j) continue;
        JLog::I(std::string(label) + std::to_string(j->conid), TAG);
        ItemChapterPoint* child = Make(mFuncItemObj, node());
        if (!child) return;
        // mParentOPID and the two callbacks must be set before ShowPointNew: CloseColumn uses the
        // id to report to the right option, and deeper branches need the callbacks to build their
        // own items.
        child->mParentOPID = option.opid;
        const UnlockList list = mFuncUnlockList ? mFuncUnlockList(j->conid) : UnlockList{};
        child->mFuncItemObj = mFuncItemObj;
        child->mFuncUnlockList = mFuncUnlockList;
        child->mPreItem = this;
        child->mConInfo = j;
        // Each nested column gets this item as its predecessor, not its sibling, so all nodes of
        // the option take their height from the same mLastPos.
        child->ShowPointNew(index, this, j, list);
        // Moves the start of the next sibling past this one. The child's width is final here,
        // since its CloseColumn has run and any deeper columns are included in it.
        mSubAllWidth += child->mItemWidth;
        mNested.push_back(child);
    }
}

void ItemChapterPoint::ShowPointNew(int index, ItemChapterPoint* preItem, std::shared_ptr<JConInfo> info,
                                    const UnlockList& unlockOptList) {
    if (!info) return;
    mPreItem = preItem;
    mConInfo = info;
    mUnlockOptList = unlockOptList;

    // 1. The title tap; nested columns get no mActionClick, so their titles do nothing.
    Eng::Ref<ItemChapterPoint> self(this);
    ExtUtils::AddListenerWithCD(mBtnTitle, [self] {
        ItemChapterPoint* it = self.Get();
        // mActionClick is read at the tap and not at drawing time, so it may be set after
        // ShowPointNew. The item is looked up again through the Ref in case it is gone by then.
        if (it && it->mActionClick && it->mConInfo) it->mActionClick(it->mConInfo);
    });

    // 2. A branch point of a branch chapter.
    bool inBranchChapter = false;
    if (const JReadDataMaps* maps = GlobalGameData::MapsReadData())
        if (auto chapter = maps->ChapterContainer().TryGetData(info->chapterid))
            inBranchChapter = chapter->pchapterid > 0;

    // 3. Horizontal place.
    Eng::RectTransform& t = node()->Transform();
    // A positive mSubAllWidth on the predecessor means that it is in the middle of drawing a
    // nested branch, because CloseColumn sets it back to 0. The column then goes inside the
    // parent; otherwise it goes to the end of the main row.
    if (mPreItem && mPreItem->mSubAllWidth > 0) {
        t.SetAnchoredPosition({mPreItem->mSubAllWidth, t.AnchoredPosition().y});
        mSubAllWidth = mPreItem->mSubAllWidth;
    } else {
        const float x = preItem ? preItem->mAllWidth : 0;
        t.SetAnchoredPosition({x, t.AnchoredPosition().y});
        mAllWidth = x;
    }

    // 4. Title.
    mTvTitle->SetText(info->cont);
    TitleBox()->SetActive(true);
    const Eng::Vec2 size = TitleSize();
    const float H = size.y;

    // 5. Placement from where the previous item ended.
    const float y0 = preItem ? preItem->mLastPos.y : 0;
    // Used only in the log lines below; the layout does not depend on it.
    const std::string json = RecordJson::ToJson(*info);
    const auto& options = info->optionlist;

    // The order of "below" and "above": options with a nested branch first.
    auto nestedFirst = [&] {
        // Putting each nested option at the front reverses their order: A, B nested, C, D nested
        // becomes D, B, A, C. Nested ones must come first because the return line of a plain
        // option needs the width of the branch drawn just before it. Null options are dropped.
        std::vector<std::shared_ptr<JOption>> order;
        for (const auto& o : options) {
            if (!o) continue;
            if (HasNested(*o))
                order.insert(order.begin(), o);
            else
                order.push_back(o);
        }
        return order;
    };

    // The height of the previous end picks the layout: below 300, or with no predecessor, the
    // title goes below its options; 300 up to but not including 550 puts it in the middle; from
    // 550 on it goes above and the fan opens downwards.
    if (!preItem || y0 < 300) {
        // 6. Title below.
        JLog::I(std::to_string(info->conid) + "标题显示在下面" + json, TAG);
        PlaceTitle(preItem ? Eng::Vec2{0, y0 - H * 0.5f} : Eng::Vec2{0, 50});
        const Eng::Vec2 p = P();
        const auto order = nestedFirst();
        const int n = static_cast<int>(order.size());
        float D = static_cast<float>(eLineHeight::Height);
        for (int k = 0; k < n; ++k) {
            const JOption& o = *order[k];
            float e;
            if (HasNested(o)) {
                JLog::I(std::to_string(o.opid) + "进了支线还有选项的", TAG);
                // D stays short for the rest of the loop. As nested options come first, one of
                // them gives all options of this column the same D and the same offset, which
                // keeps the fan even.
                D = static_cast<float>(eLineHeight::Short);
                e = mOptSpaceOffsetDown;
            } else if (D == static_cast<float>(eLineHeight::Short)) {
                e = mOptSpaceOffsetDown;
            } else {
                e = mOptSpaceOffsetHeight;
            }
            const float left = e * k;
            const Eng::Vec2 a{p.x + 50, p.y + H};
            // Each further option ends mOptSpace lower and e further left. The same left is the
            // marker's distance along the option line, so b.x + left equals a.x + mOptSpace + 1
            // for every k and, on unscaled lines, the markers stand in one vertical row.
            const Eng::Vec2 b{a.x + mOptSpace - left + 1, p.y + H + (D - mOptSpace * k)};
            GeneraLine(a, b);
            if (!IsChosen(o)) {
                ShowLockLine(b);
                continue;
            }
            const Eng::Vec2 c{b.x + mOptLineWidth, b.y};
            Eng::Node* S = GeneraLine(b, c);
            if (HasNested(o)) {
                ShowNestedBranch(index, o, S, c, left, "上面:添加支线里面的选项问题");
            } else if (IsDead(o)) {
                AddMarker(S, mIvFail, left);
            } else if (IsEnding(o)) {
                AddMarker(S, mIvDone, left);
            } else {
                const JOption* pre = k > 0 ? order[k - 1].get() : nullptr;
                ShowTopHorLine(S, e * (k + 1), left, pre, c, k, order, o.opchapterid);
                // Set only for a chosen option that leads on, not for a nested, dead or ending
                // one. CloseColumn draws its seams back to the main line only if such an option
                // exists.
                mCurrHasUnlock = true;
            }
        }
    } else if (y0 < 550) {
        // 7. Title in the middle.
        JLog::I(std::to_string(info->conid) + "标题显示在中间" + json, TAG);
        PlaceTitle(preItem->mEndMode == eEndMode::Down ? Eng::Vec2{-50, y0} : Eng::Vec2{0, y0 - H * 0.5f});
        const Eng::Vec2 p = P();
        std::vector<std::shared_ptr<JOption>> order;
        for (const auto& o : options) {
            if (!o) continue;
            // Options not chosen and nested ones go to the front in reverse order, so a chosen
            // plain option is last whenever there is one: A chosen, B not, C nested, D chosen
            // becomes C, B, A, D. The last place gets the flat line out of the column.
            if (!IsChosen(*o) || HasNested(*o))
                order.insert(order.begin(), o);
            else
                order.push_back(o);
        }
        const int n = static_cast<int>(order.size());
        for (int k = 0; k < n; ++k) {
            const JOption& o = *order[k];
            const float left = mOptSpaceOffset * (n - k);
            const Eng::Vec2 a{p.x + 180, p.y};
            // The last option ends 270 below the title and each earlier one mOptSpace higher and
            // mOptSpaceOffset further right. With three options the first is two steps above the
            // last.
            const Eng::Vec2 b{left + p.x + 180 - mOptSpace, p.y - (270 - mOptSpace * (n - 1 - k))};
            JLog::I("终点：" + Pos(a) + "," + Pos(b), TAG);
            GeneraLine(a, b);
            if (!IsChosen(o)) {
                const Eng::Vec2 v = ShowLockLine(b);
                // The stub counts as an end of the column, so a column with no chosen option still
                // gets a width and a place for the next title.
                SetItemWidth(v.x - p.x, v, eEndMode::Medium);
                continue;
            }
            const Eng::Vec2 c{std::fabs(b.x) + mOptLineWidth, b.y};
            Eng::Node* S = GeneraLine(b, c);
            if (HasNested(o)) {
                ShowNestedBranch(index, o, S, c, left, "添加支线里面的选项问题");
            } else if (IsDead(o)) {
                AddMarker(S, mIvFail, left);
            } else if (IsEnding(o)) {
                AddMarker(S, mIvDone, left);
            } else {
                const JOption* pre = k > 0 ? order[k - 1].get() : nullptr;
                ShowCenterHorLine(S, mOptSpaceOffset * k, mOptSpaceOffset * (n - k), pre, c, k, order,
                                  o.opchapterid);
                mCurrHasUnlock = true;
            }
        }
    } else {
        // 8. Title above.
        JLog::I(std::to_string(info->conid) + "标题显示在上面" + json, TAG);
        PlaceTitle(preItem->mEndMode == eEndMode::Medium ? Eng::Vec2{0, y0 - H * 0.5f} : Eng::Vec2{-50, y0});
        const Eng::Vec2 p = P();
        const auto order = nestedFirst();
        const int n = static_cast<int>(order.size());
        const int m = static_cast<int>(options.size());
        float D = static_cast<float>(eLineHeight::Height);
        for (int k = 0; k < n; ++k) {
            const JOption& o = *order[k];
            // In a branch chapter every option uses the short height, nested or not.
            if (HasNested(o) || inBranchChapter) {
                JLog::I(std::to_string(o.opid) + "上面:进了支线还有选项的", TAG);
                D = static_cast<float>(eLineHeight::Short);
            }
            const float left = mOptSpaceOffset * (n - 1 - k);
            const Eng::Vec2 a{p.x + 180, p.y};
            const Eng::Vec2 b{left + p.x + 180 - mOptSpace, p.y - (D - mOptSpace * (m - 1 - k))};
            GeneraLine(a, b);
            if (!IsChosen(o)) {
                const Eng::Vec2 v = ShowLockLine(b);
                SetItemWidth(v.x - p.x, v, eEndMode::Medium);
                continue;
            }
            const Eng::Vec2 c{std::fabs(b.x) + mOptLineWidth, b.y};
            Eng::Node* S = GeneraLine(b, c);
            if (HasNested(o)) {
                ShowNestedBranch(index, o, S, c, left, "上面：添加支线里面的选项问题");
                continue;
            }
            if (o.subinfo && IsDead(o)) {
                AddMarker(S, mIvFail, left);
                continue;
            }
            if (o.subinfo && IsEnding(o)) {
                AddMarker(S, mIvDone, left);
                continue;
            }
            CheckStoreOP(AddMarker(S, mIvUnlock, left), o.opchapterid);
            // With no null options (n equals m) and b.x not negative, the offsets cancel out:
            // every chosen plain option climbs back to the title's height at x p.x + 180 +
            // mOptLineWidth, so the return lines meet in one point. Changing a term in b without
            // its counterpart here pulls them apart.
            const Eng::Vec2 e{c.x + mOptSpace - left, c.y + (D - mOptSpace * (n - 1 - k))};
            GeneraLine(c, e);
            // A branch of another kind ends its width at the title's x; without subinfo the
            // width is taken from the item's origin.
            SetItemWidth(o.subinfo ? e.x - p.x : e.x, e, eEndMode::Down);
            mCurrHasUnlock = true;
        }
    }
    CloseColumn();
}

void ItemChapterPoint::CloseColumn() {
    if (mParentOPID < 1) {
        // Since step 3 mAllWidth has held this column's x, so adding the width gives the x of the
        // next one: 1000 and a width of 600 give 1600.
        mAllWidth += mItemWidth;
        if (mCurrHasUnlock) {
            for (const auto& [opid, q] : mSubLastPosMap) {
                if (q.x >= mLastPos.x) continue;
                JLog::I("绘制支线回到主线缝合线", TAG);
                const Eng::Vec2 m{q.x + 100, q.y};
                // The seam runs 100 to the right and then slants to the height of the main end.
                // From q (500, 200) to a main end at (900, 400) it goes through (600, 200) to
                // (680, 400); from (500, 600) it leans back to (520, 400). Branches ending at or
                // beyond the main end get no seam.
                const float s = q.y < mLastPos.y ? 80.0f : -80.0f;
                GeneraLine(q, m);
                GeneraLine(m, {q.x + 100 + s, mLastPos.y});
            }
        }
    } else if (mPreItem) {
        JLog::I("支线选项设置父亲的宽度：" + Num(mItemWidth) + "," + Num(mLastPos.x), TAG);
        // The width is added up per option over all its nested columns; ShowTopHorLine and
        // ShowCenterHorLine read the sum to run a line past the whole branch.
        mPreItem->mSubWidthMap[mParentOPID] += mItemWidth;
        // Growing the parent directly leaves its mLastPos and mEndMode alone; a later end of the
        // parent has to exceed the grown width to replace them.
        mPreItem->mItemWidth += mItemWidth;
        // mLastPos is in this column's space. mSubAllWidth was taken over from the parent as this
        // column's x, so the sum is a position in the parent's space. A later sibling overwrites
        // it, leaving the end of the option's last column.
        mPreItem->mSubLastPosMap[mParentOPID] = {mLastPos.x + mSubAllWidth, mLastPos.y};
    }
    // Must come after the map entry above, which still needs the value. Left above 0, it would
    // make the next main column place itself as a nested one.
    mSubAllWidth = 0;
    Eng::RectTransform& t = node()->Transform();
    t.SetSizeDelta({mItemWidth, t.SizeDelta().y});
}

// [SECTION] Return lines

void ItemChapterPoint::ShowTopHorLine(Eng::Node* lineHor, float rightOffset, float leftOffset,
                                      const JOption* preOpInfo, Eng::Vec2 c, int i,
                                      const std::vector<std::shared_ptr<JOption>>& newOptList,
                                      int optChapterId) {
    const int n = static_cast<int>(newOptList.size());
    const float px = P().x;
    CheckStoreOP(AddMarker(lineHor, mIvUnlock, leftOffset), optChapterId);
    float w = 0;
    // Only the option drawn just before counts. If it had a nested branch, w is that branch's
    // width; if it was plain or not chosen, there is no entry and w stays 0.
    if (preOpInfo)
        if (auto it = mSubWidthMap.find(preOpInfo->opid); it != mSubWidthMap.end()) w = it->second;
    if (w > 0) {
        JLog::I("绘制长横线", TAG);
        const Eng::Vec2 e{c.x + w + mOptLineWidth, c.y};
        GeneraLine(c, e);
        SetItemWidth(e.x - px, e, eEndMode::Medium);
    } else if (i == n - 1) {
        JLog::I("最后一个item了，生成横线" + Num(c.x), TAG);
        const Eng::Vec2 e{c.x + mOptSpace, c.y};
        GeneraLine(c, e);
        SetItemWidth(e.x - px, e, eEndMode::Medium);
    } else {
        // Drops to the height of the last option, plus 1: with three options, the first goes down
        // two steps of mOptSpace and the second one step.
        const Eng::Vec2 e{c.x - rightOffset, c.y - mOptSpace * (n - i - 1) + 1};
        GeneraLine({c.x - 2, c.y + 1}, e);
        SetItemWidth(e.x - px, e, eEndMode::Up);
    }
}

void ItemChapterPoint::ShowCenterHorLine(Eng::Node* lineHor, float rightOffset, float leftOffset,
                                         const JOption* preOpInfo, Eng::Vec2 c, int i,
                                         const std::vector<std::shared_ptr<JOption>>& newOptList,
                                         int optChapterId) {
    const int n = static_cast<int>(newOptList.size());
    // The marker keeps the template's scale here. Its distance grows by mOptSpaceOffset per option
    // just as the line's start moves left by the same amount, so on unscaled lines the markers
    // line up vertically.
    CheckStoreOP(AddMarker(lineHor, mIvUnlock, rightOffset, false), optChapterId);
    float w = 0;
    if (preOpInfo)
        if (auto it = mSubWidthMap.find(preOpInfo->opid); it != mSubWidthMap.end()) w = it->second;
    if (w > 0) {
        const Eng::Vec2 e{c.x + w, c.y};
        GeneraLine(c, e);
        // Here the width is taken from the item's origin and not from the title's x, unlike in
        // ShowTopHorLine.
        SetItemWidth(e.x, e, eEndMode::Medium);
    } else if (i == n - 1) {
        JLog::I("最后一个item了，生成横线" + Num(c.x), TAG);
        const Eng::Vec2 e{c.x + mOptSpace, c.y};
        GeneraLine(c, e);
        SetItemWidth(e.x, e, eEndMode::Medium);
    } else {
        // This line joins the last option's height and reports no width, so the column's end comes
        // from its other lines. With three options and i 0, leftOffset is three offsets and the
        // line ends one and a half offsets left of c.x.
        GeneraLine({c.x - 2, c.y + 1}, {c.x - leftOffset / (i + 2), c.y - mOptSpace * (n - i - 1) + 1});
    }
}

}  // namespace Qel
