// PanelChapterPoint: the story flowchart element of the chapter list, made from the
// template "prepanelchapterpoint" when a card is first tapped. It slides in over the list
// on a blurred copy of the screen with the chapter's header, asks the server which options
// the player chose there (CMD_UNLOCK_CHAPTER), and lays the chart out in its Content one
// main-line column per frame (ItemChapterPoint). A tapped column or title asks whether to
// jump there and starts or redirects reading at that point.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/core/tween/Tweener.h"
#include "src/core/blur/UIBlurElement.h"
#include "src/data/JChapterUnlockInfo.h"
#include "src/data/JConInfo.h"
#include "src/data/JShowinfo.h"
#include "src/ui/chapter/ItemChapterPoint.h"

namespace Eng {
class Button;
class Image;
class Node;
class Text;
}  // namespace Eng

namespace Qel {

class IPanelResLoader;
class ResLoader;

class PanelChapterPoint : public UIBlurElement {
public:
    static constexpr const char* TEMPLATE = "prepanelchapterpoint";
    static constexpr const char* DIGIT_PREFIX = "ChapterPoint/num_";  // the digit pictures 0-9
    static constexpr float SLIDE_TIME = 0.3f;                         // slide in and out
    static constexpr const char* NO_OPTIONS = "暂未解锁节点";
    static constexpr const char* ASK_CHAPTER = "是否进入该章节?";
    static constexpr const char* ASK_POINT = "是否跳转到该位置:";

    std::shared_ptr<JChapterUnlockInfo> mUnlockInfo;    // the last answer
    std::shared_ptr<JChapterStructMap> mChapterStruct;  // the chapter shown
    std::shared_ptr<JShowinfo> mShowinfo;               // the saved position given by the caller
    Eng::Vec2 mHidePos{0, 0};                           // the background's hidden position
    std::array<std::string, 10> ChapterNumPic;          // the digit pictures

    Eng::Node* mIvBackgroup = nullptr;     // the sliding background that carries everything
    Eng::Button* mBtnPointBack = nullptr;  // hides the chart
    Eng::Node* Content = nullptr;          // the horizontally scrolling parent of the items
    Eng::Text* mTvProgress = nullptr;      // share of the chapter opened
    Eng::Text* mTvChapterTitle = nullptr;  // the chapter's title
    Eng::Text* mTvNum = nullptr;           // the saved spirit value
    Eng::Image* mIvNumLeft = nullptr;      // chapter number, first digit
    Eng::Image* mIvNumRight = nullptr;     // chapter number, second digit

    // Finds the parts, sizes and hides the background and binds the back button (called
    // once after the instance is made).
    void Bind();
    // Shows the chart of chapter `info` with the saved position `storeInfo` (may be null).
    void ShowChapterPointList(std::shared_ptr<JChapterStructMap> info, std::shared_ptr<JShowinfo> storeInfo);
    // The back button: empties the chart and slides the background out.
    void Hide();
    bool IsOpen() const;

    // The answer of CMD_UNLOCK_CHAPTER.
    void OnUnlockInfo(std::shared_ptr<JChapterUnlockInfo> info);
    // Builds the chart from the held answer.
    void ShowPointList();
    // The chosen list of branch point `conid` (never null; possibly empty).
    ItemChapterPoint::UnlockList GetUnlockOptList(int conid) const;
    // One item template instance under `parent`.
    Eng::Node* GetItemObj(Eng::Node* parent);
    // A tap on a column (`conInfo`) or on the title item (`info`): ask, then jump.
    void OnItemClick(std::shared_ptr<JConInfo> conInfo, std::shared_ptr<JChapterStructMap> info);
    // The jump itself, after the popup's right button.
    static void JumpTo(int chapterId, int conId);

    // The items of the chart in making order: the title item, the columns, the end item.
    const std::vector<ItemChapterPoint*>& Items() const { return mItems; }
    // Whether the layout walk is still placing columns.
    bool IsLayingOut() const;
    // The tween of the slide, while it runs.
    bool IsSliding() const;

protected:
    void OnDestroy() override;

private:
    void ClearContent();
    void LoadContentThenLayout();
    Eng::Routine LoadPointList(std::shared_ptr<JChapterStructMap> info, int currOpConId);
    ItemChapterPoint* MakeItem();
    void SetContentWidth(float width);
    void StopWalk();

    std::shared_ptr<ResLoader> mLoader;     // the item template and the content file
    Eng::TweenPtr mSlide;                   // the slide in or out
    Eng::RoutineHandle mWalk;               // the layout walk
    std::vector<ItemChapterPoint*> mItems;  // items placed by the walk
    std::shared_ptr<int> mGeneration;       // bumped per opening; late callbacks of an older one do nothing
};

}  // namespace Qel
