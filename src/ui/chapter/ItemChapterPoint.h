// ItemChapterPoint: one item of the story flowchart: the title item of a chapter, the
// column of one branch point (with the columns of the branches its chosen options lead
// into, laid out inside it) or the end-of-chapter label. It draws its own segments and
// markers as copies of its template's parts and reports its width so the next item can
// be placed after it. Coordinates are the item's own: x right, y up, canvas units.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "src/data/JChapterUnlockInfo.h"
#include "src/data/JConInfo.h"

namespace Eng {
class Button;
class Node;
class Text;
}  // namespace Eng

namespace Qel {

// Heights of an option fan.
enum class eLineHeight : int { Height = 450, Short = 270 };
// How the widest line of an item ended (decides where the next title sits).
enum class eEndMode : int { Up = 0, Medium = 1, Down = 2 };

class ItemChapterPoint : public Eng::Component {
public:
    static constexpr const char* TEMPLATE = "itemchapterpoint";
    using UnlockList = std::vector<std::shared_ptr<JChatperPointInfo>>;
    // Makes one item template instance under `parent` (the flowchart's GetItemObj).
    using ItemFactory = std::function<Eng::Node*(Eng::Node* parent)>;
    // The chosen list of a branch point by its conid (the flowchart's GetUnlockOptList).
    using UnlockListFunc = std::function<UnlockList(int conid)>;

    // [SECTION] Constants
    const int mOptSpace = 80;                   // distance between option lines; several horizontal steps
    const float mOptSpaceOffset = 18;           // spread per option, title in the middle or above
    const float mOptSpaceOffsetDown = 24;       // spread per option, title below with the short fan
    const float mOptSpaceOffsetHeight = 14.3f;  // spread per option, title below with the full fan
    const int mOptLineWidth = 200;              // option line; half of it is a lock line and a stub
    static constexpr Eng::Color CurrStoreColor{0.6132076f, 0.1441404f, 0, 1};  // the saved position's colour

    // [SECTION] State
    Eng::Vec2 mLastPos{0, 0};           // end of the item's widest line (the next column attaches there)
    eEndMode mEndMode = eEndMode::Up;   // how that line ended
    float mAllWidth = 0;                // running width of the chart up to this item (main line)
    float mSubAllWidth = 0;             // running width of nested items being placed; 0 outside that
    float mItemWidth = 0;               // this item's width; only grows
    int mStoreChapterIdID = 0;          // chapter whose option markers are highlighted; 0: none
    int mParentOPID = 0;                // nested item: the option it hangs under; 0 on the main line
    std::map<int, float> mSubWidthMap;  // option id -> width of the items nested under it
    std::map<int, Eng::Vec2> mSubLastPosMap;  // option id -> end of its last nested item (this item's space)
    ItemFactory mFuncItemObj;                 // makes item instances for nested columns
    UnlockListFunc mFuncUnlockList;           // chosen lists for nested columns
    ItemChapterPoint* mPreItem = nullptr;     // previous main-line item, or the parent of a nested one
    std::shared_ptr<JConInfo> mConInfo;       // this column's branch point (none for title and end)
    std::function<void(std::shared_ptr<JConInfo>)> mActionClick;  // title tap of a main-line column
    std::function<void()> mActionStore;                           // runs when an option marker is highlighted
    bool mCurrHasUnlock = false;  // a chosen option of this item returned to the main line

    // [SECTION] Parts (found by Bind)
    Eng::Text* mTvTitle = nullptr;     // the title text, inside the title box (its parent)
    Eng::Button* mBtnTitle = nullptr;  // the title tap
    Eng::Node* mIvLineHor = nullptr;   // template of a segment (never shown itself)
    Eng::Node* mIvUnlock = nullptr;    // template of a chosen option's marker
    Eng::Node* mIvLock = nullptr;      // template of an unchosen option's marker
    Eng::Node* mIvFail = nullptr;      // template of a death's marker
    Eng::Node* mIvDone = nullptr;      // template of an ending's marker

    // Makes an item with `factory` under `parent`, adds this component and binds it; null
    // (logged) when the template could not be made.
    static ItemChapterPoint* Make(const ItemFactory& factory, Eng::Node* parent);
    // Finds the parts; false (logged) when one is missing.
    bool Bind();

    // [SECTION] Layouts
    void ShowFirstItem(const JChapterStructMap& info);
    void ShowFirstItemHor(const JChapterStructMap& info);
    void ShowPointNew(int index, ItemChapterPoint* preItem, std::shared_ptr<JConInfo> info,
                      const UnlockList& unlockOptList);
    void ShowLastChapterPoint(ItemChapterPoint* preItem, const JChapterStructMap& info);
    void ShowMainStore();

    // [SECTION] Primitives
    // A segment from a to b: a copy of mIvLineHor at a, turned towards b, |b - a| wide.
    Eng::Node* GeneraLine(Eng::Vec2 a, Eng::Vec2 b);
    // A copy of `marker` on `segment` at offset d along it.
    Eng::Node* AddMarker(Eng::Node* segment, Eng::Node* marker, float d, bool resetScale = true);
    void SetItemWidth(float width, Eng::Vec2 endPos, eEndMode endMode);
    // A lock line from startPos (with its lock marker); returns its end.
    Eng::Vec2 ShowLockLine(Eng::Vec2 startPos);
    // Colours `image` when its option leads into the highlighted chapter.
    void CheckStoreOP(Eng::Node* image, int chapterID);

    // The title box (the title text's parent); its anchored position, width and height.
    Eng::Node* TitleBox() const;
    // Segments this item drew itself, in drawing order (nested items keep their own).
    const std::vector<Eng::Node*>& Segments() const { return mSegments; }
    // The rightmost x any of this item's segments (nested items' included) reaches, in its
    // parent's space (0 without segments).
    float DrawnRight() const;
    // Nested items made inside this item, in order.
    const std::vector<ItemChapterPoint*>& NestedItems() const { return mNested; }

    // The segment's two ends in the item's space (from its position, rotation and width).
    static Eng::Vec2 SegmentStart(const Eng::Node* segment);
    static Eng::Vec2 SegmentEnd(const Eng::Node* segment);

private:
    void PlaceTitle(Eng::Vec2 pos);
    // The chosen-option branches shared by the three placements.
    void ShowNestedBranch(int index, const JOption& option, Eng::Node* optionLine, Eng::Vec2 c, float left,
                          const char* label);
    void ShowBranchEntry(Eng::Vec2 c);
    void ShowTopHorLine(Eng::Node* lineHor, float rightOffset, float leftOffset, const JOption* preOpInfo,
                        Eng::Vec2 currEndPos, int i, const std::vector<std::shared_ptr<JOption>>& newOptList,
                        int optChapterId);
    void ShowCenterHorLine(Eng::Node* lineHor, float rightOffset, float leftOffset, const JOption* preOpInfo,
                           Eng::Vec2 currEndPos, int i,
                           const std::vector<std::shared_ptr<JOption>>& newOptList, int optChapterId);
    void CloseColumn();
    bool IsChosen(const JOption& option) const;
    Eng::Vec2 P() const;
    Eng::Vec2 TitleSize() const;

    std::vector<Eng::Node*> mSegments;       // segments drawn by this item
    std::vector<ItemChapterPoint*> mNested;  // nested items
    UnlockList mUnlockOptList;               // this column's chosen list
};

}  // namespace Qel
