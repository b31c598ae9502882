// UINotePanel: the notebook, a page-curl book the player leafs through. Paper 1 is the
// roles spread (the role list on the left, the chosen role's picture and details on the
// right); paper 2 and the papers after it are the archive of collected props, 18 slots a
// spread. Which roles and props are unlocked comes from the game server (2245, 2165) the
// first time each tab is shown. Opened from the home screen (at the roles) and from the
// pause menu (at the archive).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/scroll/RecyclingListView.h"
#include "src/core/PanelDataHolder.h"
#include "src/core/UIIOCPanel.h"
#include "src/core/panels/UIHomeTargetsData.h"
#include "src/data/JPanoramaPropInfo.h"
#include "src/data/JRoleMap.h"

namespace Eng {
class Button;
class Image;
class Node;
class PageCurlBook;
class RawImage;
class Text;
class ToggleGroup;
}  // namespace Eng

namespace Qel {

class ResLoader;

class UINotePanel : public UIIOCPanel, public Eng::RecyclingListView::DataSource {
public:
    static constexpr const char* Name = UINotePanelData::PanelName;
    static constexpr int PagePropSize = 18;                        // slots per spread
    static constexpr int PagePropHalfSize = 9;                     // slots per page
    static constexpr float CELL_SIZE = 140;                        // a role cell's height
    static constexpr float BOOK_X = 60;                            // the book's place once shown
    static constexpr const char* FRONT_PAGE = "prenotepropfront";  // a new right archive page
    static constexpr const char* BACK_PAGE = "prenotepropback";    // a new left archive page
    static inline const std::string NO_ROLE_TOAST = "暂未解锁角色";

    eShowAniType ShowAniType() const override { return eShowAniType::Fade; }
    bool ShowHideAni() const override { return true; }

    Eng::ToggleGroup* mTgGroup = nullptr;                       // the role cells' toggles
    int mPrePage = 1;                                           // the paper shown before the last change
    std::vector<std::shared_ptr<JRoleMap>> mRoleMap;            // the listed roles (copies)
    std::vector<std::shared_ptr<JPanoramaPropInfo>> mPropList;  // collected props, null = empty slot
    int mCurrChooseRoleID = 0;                                  // the role shown on the right
    Eng::Node* PanelBook = nullptr;                             // the book and its buttons
    Eng::PageCurlBook* BookPro = nullptr;                       // the page-curl book
    Eng::Node* PageEnd = nullptr;                               // the book's closing page
    Eng::Node* PanelPropHeader = nullptr;                       // the archive's header
    Eng::Text* mTvCurrCollect = nullptr;                        // "收集数量: …"
    Eng::Text* mTvName = nullptr;
    Eng::Text* mTvAge = nullptr;
    Eng::Text* mTvHeight = nullptr;
    Eng::Text* mTvIntro = nullptr;
    Eng::RawImage* mIvRole = nullptr;  // the chosen role's picture
    Eng::RecyclingListView* RoleScrollView = nullptr;
    Eng::Node* RoleListContent = nullptr;
    Eng::Image* mIvRoleTab = nullptr;
    Eng::Image* mIvFileTab = nullptr;
    Eng::Button* mBtnBack = nullptr;
    Eng::Button* mBtnLeftPage = nullptr;
    Eng::Button* mBtnRightPage = nullptr;

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnOpen(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnShow() override;
    void OnClose() override;

    void OnFlipPage();
    void ShowTabRole();
    void ShowTabFile();
    void ShowRoleList(std::shared_ptr<std::vector<int>> roleList);
    void ShowRoleInfo(std::shared_ptr<JRoleMap> roleMap);
    void ShowPropList(std::shared_ptr<std::vector<std::shared_ptr<JPanoramaPropInfo>>> propList);
    void DynamicGeneraPaper(int propCount);
    // Fills the two page sides of spread `page` with `allList`, one side per frame.
    void ShowPropCor(int page, std::vector<std::shared_ptr<JPanoramaPropInfo>> allList);
    void UpdateNextUI();

    // RecyclingListView::DataSource
    int GetNumberOfCells(Eng::RecyclingListView& list) override;
    float GetCellViewSize(Eng::RecyclingListView& list, int index) override;
    void GetCellView(Eng::RecyclingListView& list, Eng::Node* cell, int index) override;

    UINotePanelData& mData() { return mDataHolder.Get(); }

protected:
    void OnDestroy() override;

private:
    void BuildBook();
    Eng::Node* MakePage(const char* templateName, Eng::Node* side);
    void TweenTab(Eng::Image* tab, Eng::Color color, Eng::Vec2 size);
    void ReleaseLoader();

    PanelDataHolder<UINotePanelData> mDataHolder;  // the opener's data
    std::shared_ptr<ResLoader> mLoader;            // pictures of roles and props
    Eng::Node* PageLeft = nullptr;                 // holder of the left pages
    Eng::Node* PageRight = nullptr;                // holder of the right pages
};

}  // namespace Qel
