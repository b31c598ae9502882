// UIChapterListPanel: the chapters of the story line as a zigzag path of cards. The server
// says which chapters the player has opened (in colour; the others grey) and where the
// saved position is (that main-line chapter's card is lit); a counter shows the endings
// reached. Tapping an opened card opens the chapter's flowchart.
#pragma once

#include <memory>
#include <vector>

#include "src/core/PanelDataHolder.h"
#include "src/core/UIIOCPanel.h"
#include "src/core/panels/UIChapterListPanelData.h"
#include "src/core/shell/IPanelResLoader.h"
#include "src/data/JChapterUnlockInfo.h"

namespace Eng {
class Button;
class Material;
class Node;
class Text;
}  // namespace Eng

namespace Qel {

class ItemChapter;
class PanelChapterPoint;

class UIChapterListPanel : public UIIOCPanel {
public:
    static constexpr const char* Name = UIChapterListPanelData::PanelName;
    static constexpr const char* ITEM_TEMPLATE = "preitemchapter";
    static constexpr float GRAY_FACTOR = 0.7f;             // the closed chapters' grey
    static constexpr const char* FINISH_COLOR = "6C251E";  // colour of the reached count
    static constexpr const char* SIZE_FORMAT = "<size={0}>{1}</size>";
    static constexpr const char* NOT_OPEN = "暂未解锁";

    eShowAniType ShowAniType() const override { return eShowAniType::Fade; }
    bool ShowHideAni() const override { return true; }

    std::shared_ptr<JChapterUnlockInfo> mCurrUnlockInfo;  // the list's last unlock answer
    Eng::Button* BtnBack = nullptr;                       // back to where the list came from
    Eng::Text* mTvFinish = nullptr;                       // the endings counter
    Eng::Node* Content = nullptr;                         // parent of the cards

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnOpen(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnClose() override;

    // The answer of CMD_UNLOCK_CHAPTER: counter and cards.
    void OnUnlockInfo(std::shared_ptr<JChapterUnlockInfo> info);
    // The endings counter's rich text for `reached` of `all` at the counter's font size.
    static std::string FinishText(int reached, int all, int fontSize);
    // One card per chapter-structure entry of the story line, opened chapters marked.
    void ShowChapterList(const std::vector<std::shared_ptr<JChapterInfo>>& openchapters,
                         const std::shared_ptr<JShowinfo>& storeinfo);
    // The card tap: the flowchart of an opened chapter, else a toast.
    void OnItemClick(std::shared_ptr<JChapterStructMap> info);

    // The shared grey material (made on first use, kept for the run).
    static std::shared_ptr<Eng::Material> GrayMaterial();
    // The cards built, in display order (tests).
    const std::vector<ItemChapter*>& Items() const { return mItems; }
    PanelChapterPoint* ChapterPoint() const { return mPoint; }

private:
    UIChapterListPanelData& mData() { return mDataHolder.Get(); }
    PanelChapterPoint* GetChapterPoint();
    void BindBack();

    PanelDataHolder<UIChapterListPanelData> mDataHolder;  // the panel's data
    std::unique_ptr<IPanelResLoader> mLoader;             // covers; released when the list closes
    std::vector<ItemChapter*> mItems;                     // the cards
    PanelChapterPoint* mPoint = nullptr;                  // the flowchart element, made on first need
};

}  // namespace Qel
