// UINotePanel: the book's papers, the tabs and page buttons, the role list and details,
// the archive spreads and the papers added for long archives.
#include "src/ui/note/UINotePanel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Routine.h"
#include "engine/core/tween/Tween.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/book/PageCurlBook.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/ToggleGroup.h"
#include "src/core/ExtUtils.h"
#include "src/core/GlobalGameData.h"
#include "src/core/JLog.h"
#include "src/core/MsgNetHttp.h"
#include "src/core/QelUtils.h"
#include "src/core/panels/UIHomePanelData.h"
#include "src/core/shell/ShellUI.h"
#include "src/net/Api.h"
#include "src/res/Texture2DRes.h"
#include "src/res/framework/Res.h"
#include "src/res/framework/ResLoader.h"
#include "src/ui/note/ItemBookProp.h"
#include "src/ui/note/ItemNoteBookRole.h"
#include "src/ui/note/NotePropPageBack.h"

namespace Qel {

namespace {
constexpr const char* TAG = "UINotePanel";
constexpr float TAB_TIME = 0.2f;                                           // the tabs' change
const Eng::Color TAB_OFF{0x98 / 255.0f, 0x95 / 255.0f, 0x95 / 255.0f, 1};  // "#989595"
// Only the width differs: the chosen tab grows to 250 and the other shrinks to 180, both 130 high.
const Eng::Vec2 TAB_ON_SIZE{250, 130};
const Eng::Vec2 TAB_OFF_SIZE{180, 130};
}  // namespace

// [SECTION] Opening

void UINotePanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    mDataHolder.Set(data);
    Eng::Node* n = node();
    PanelBook = n->FindChild("PanelBook");
    if (auto* book = n->Find<Eng::PageCurlBook>("PanelBook/BookPro")) BookPro = book;
    PageLeft = n->Find<Eng::Node>("PanelBook/BookPro/PageLeft");
    PageRight = n->Find<Eng::Node>("PanelBook/BookPro/PageRight");
    PageEnd = n->Find<Eng::Node>("PanelBook/BookPro/PageLeft/PageEnd");
    PanelPropHeader = n->Find<Eng::Node>("PanelBook/PanelPropHeader");
    mTvCurrCollect = n->Find<Eng::Text>("PanelBook/PanelPropHeader/mTvCurrCollect");
    mTvName = n->Find<Eng::Text>("mTvName");
    mTvAge = n->Find<Eng::Text>("mTvAge");
    mTvHeight = n->Find<Eng::Text>("mTvHeight");
    mTvIntro = n->Find<Eng::Text>("mTvIntro");
    mIvRole = n->Find<Eng::RawImage>("mIvRole");
    RoleScrollView = n->Find<Eng::RecyclingListView>("RoleScrollView");
    RoleListContent = n->Find<Eng::Node>("RoleScrollView/RoleListContent");
    // The toggle group sits on the same node as the list's content. GetCellView hands it to each
    // cell, so that the role toggles belong together.
    mTgGroup = n->Find<Eng::ToggleGroup>("RoleScrollView/RoleListContent");
    mIvRoleTab = n->Find<Eng::Image>("mIvRoleTab");
    mIvFileTab = n->Find<Eng::Image>("mIvFileTab");
    mBtnBack = n->Find<Eng::Button>("mBtnBack");
    mBtnLeftPage = n->Find<Eng::Button>("PanelBook/mBtnLeftPage");
    mBtnRightPage = n->Find<Eng::Button>("PanelBook/mBtnRightPage");
    // One loader serves the role avatars, the large role picture and the archive icons. It is
    // given back in ReleaseLoader, after which the pointer is null; hence the tests before each
    // use.
    mLoader = ResLoader::Allocate();

    // Narrow screens get a smaller book.
    const Eng::Vec2 screen = QelUtils::GetGameWidthHeight();
    // The height test comes first to avoid a division by zero. A screen of 1600 x 1000 has a ratio
    // of 1.6 and gets the book at 0.8; 1920 x 1080 has about 1.78 and keeps the full size.
    if (PanelBook && screen.y > 0 && screen.x / screen.y < 1.7f)
        PanelBook->Transform().SetLocalScale(Eng::Vec3{0.8f, 0.8f, 1});

    Eng::Ref<UINotePanel> self(this);
    ExtUtils::AddListenerWithCD(mBtnBack, [self] {
        UINotePanel* p = self.Get();
        if (!p) return;
        if (p->mData().FromHome) ShowHomePanel();
        p->Close();
    });
    ExtUtils::AddListenerWithCD(mBtnLeftPage, [self] {
        if (UINotePanel* p = self.Get(); p && p->BookPro) p->BookPro->FlipLeft();
    });
    ExtUtils::AddListenerWithCD(mBtnRightPage, [self] {
        if (UINotePanel* p = self.Get(); p && p->BookPro) p->BookPro->FlipRight();
    });
    if (mIvRoleTab)
        ExtUtils::AddListenerWithCD(mIvRoleTab->node()->GetComponent<Eng::Button>(), [self] {
            UINotePanel* p = self.Get();
            if (!p || !p->BookPro) return;
            // Paper 2 is one flip away, so the page is turned as with the arrow button. From
            // further back, say paper 5, the book is set to paper 1 directly.
            const int paper = p->BookPro->CurrentPaper();
            if (paper == 1) return;
            if (paper == 2) {
                p->BookPro->FlipLeft();
                return;
            }
            p->BookPro->SetCurrentPaper(1);
            // Called by hand after SetCurrentPaper, as in OnShow, so that the tabs, the page
            // contents and the arrow buttons follow the jump.
            p->OnFlipPage();
        });
    if (mIvFileTab)
        ExtUtils::AddListenerWithCD(mIvFileTab->node()->GetComponent<Eng::Button>(), [self] {
            UINotePanel* p = self.Get();
            if (!p || !p->BookPro) return;
            // The archive starts at paper 2, whose neighbours 1 and 3 are reached with one flip;
            // any other paper but 2 itself jumps there.
            const int paper = p->BookPro->CurrentPaper();
            if (paper == 1) {
                p->BookPro->FlipRight();
            } else if (paper == 3) {
                p->BookPro->FlipLeft();
            } else if (paper != 2) {
                p->BookPro->SetCurrentPaper(2);
                p->OnFlipPage();
            }
        });
    if (RoleScrollView)
        RoleScrollView->createCell = [self](Eng::Node* content) -> Eng::Node* {
            auto made = Eng::TemplateLibrary::Instance().Instantiate(ItemNoteBookRole::Template, content);
            if (!made.ok()) {
                JLog::E(made.error(), TAG);
                return nullptr;
            }
            made.value()->AddComponent<ItemNoteBookRole>()->Bind();
            return made.value();
        };
    // Comes last because it uses BookPro, PageLeft, PageRight and PageEnd as found above.
    BuildBook();
}

void UINotePanel::OnOpen(std::shared_ptr<Eng::UIPanelData> data) {
    UIIOCPanel::OnOpen(data);
    // Opening without data keeps the data from OnInit, which the back button and OnShow read.
    if (data) mDataHolder.Set(data);
}

// Paper 0's back holds the role list and paper 1's front the role's details; the back of
// paper 1 and the front of paper 2 are the first archive spread; paper 2's back is the
// closing page until more papers are added.
void UINotePanel::BuildBook() {
    if (!BookPro || !PageLeft || !PageRight) {
        JLog::E("the notebook's book is missing", TAG);
        return;
    }
    Eng::Node* cover = PageRight->FindChild("Cover");
    Eng::Node* roleList = PageLeft->FindChild("RoleListPage");
    Eng::Node* roleInfo = PageRight->FindChild("RoleInfoPage");
    // Papers from the template are dropped, so the indices used throughout this class match the
    // three papers added here.
    BookPro->papers.clear();
    BookPro->papers.push_back({Eng::Ref<Eng::Node>(cover), Eng::Ref<Eng::Node>(roleList)});
    BookPro->papers.push_back(
        {Eng::Ref<Eng::Node>(roleInfo), Eng::Ref<Eng::Node>(MakePage(BACK_PAGE, PageLeft))});
    BookPro->papers.push_back(
        {Eng::Ref<Eng::Node>(MakePage(FRONT_PAGE, PageRight)), Eng::Ref<Eng::Node>(PageEnd)});
    // With current paper p the open spread is the back of paper p - 1 and the front of paper p: 1
    // shows role list and details, 2 the first archive spread. Starting at 1 keeps the book from
    // turning back to the cover.
    BookPro->startFlippingPaper = 1;
    BookPro->endFlippingPaper = 2;
    Eng::Ref<UINotePanel> self(this);
    // The argument is ignored: OnFlipPage asks the book for its current paper, so it can also be
    // called without a flip.
    BookPro->onFlip.AddListener([self](int) {
        if (UINotePanel* p = self.Get()) p->OnFlipPage();
    });
}

// Makes an archive page under one side of the book, left for backs and right for fronts. Returns
// null if the template fails; the paper then has an empty side, which ShowPropCor skips.
Eng::Node* UINotePanel::MakePage(const char* templateName, Eng::Node* side) {
    auto made = Eng::TemplateLibrary::Instance().Instantiate(templateName, side);
    if (!made.ok()) {
        JLog::E(made.error(), TAG);
        return nullptr;
    }
    Eng::Node* page = made.value();
    // ShowPropCor recognises archive pages by this component; the role pages and the closing page
    // are made without it here.
    page->AddComponent<NotePropPageBack>()->PanelProp = page->FindChild("PanelProp");
    // Several pages share the same side node, so a new one starts hidden instead of lying over the
    // open page.
    page->SetActive(false);
    return page;
}

void UINotePanel::OnShow() {
    UIIOCPanel::OnShow();
    // The panel itself is the list's data source, and OnClose takes it away again so the list
    // doesn't call a closed panel.
    if (RoleScrollView) RoleScrollView->SetDataSource(this);
    if (PanelBook) {
        Eng::Ref<Eng::Node> book(PanelBook);
        // Only x moves, to BOOK_X within 0.3 seconds; the target repeats the current y. The tween
        // reads and writes through a Ref because it may still run when the book is gone.
        Eng::Tween::To([book] { return book ? book->Transform().AnchoredPosition() : Eng::Vec2{}; },
                       [book](Eng::Vec2 v) {
                           if (book) book->Transform().SetAnchoredPosition(v);
                       },
                       Eng::Vec2{BOOK_X, PanelBook->Transform().AnchoredPosition().y}, 0.3f);
    }
    // Has to precede OnFlipPage, which reads the current paper. For paper 1 that leads to
    // ShowTabRole and, while the list is empty, to the request for the unlocked roles.
    if (BookPro) BookPro->SetCurrentPaper(mData().ShowRole ? 1 : 2);
    OnFlipPage();
}

// [SECTION] Pages and tabs

void UINotePanel::OnFlipPage() {
    // Common end of every page change: flips arrive through onFlip, while the tab jumps and OnShow
    // call it directly. It picks the tab or fills the open spread, then updates the arrows.
    if (!BookPro) return;
    const int paper = BookPro->CurrentPaper();
    if (paper == 1) {
        ShowTabRole();
    } else if (paper == 2 && mPrePage == 1) {
        ShowTabFile();
    } else {
        // The first entry of the open spread: 0 for paper 2, PagePropSize for paper 3, twice that
        // for paper 4. The lower bound of 0 covers papers before the archive. Past the end of the
        // list the spread stays empty and nothing is filled.
        const size_t from = static_cast<size_t>(std::max(0, PagePropSize * (paper - 2)));
        std::vector<std::shared_ptr<JPanoramaPropInfo>> spread;
        for (size_t k = from; k < mPropList.size() && k < from + PagePropSize; ++k)
            spread.push_back(mPropList[k]);
        // Turning back to a spread seen before is cheap, since a filled page ignores the second
        // call.
        ShowPropCor(paper, std::move(spread));
    }
    // Updated after the branches, because they compare with the paper the reader came from.
    mPrePage = paper;
    UpdateNextUI();
}

void UINotePanel::UpdateNextUI() {
    if (!BookPro || !mBtnLeftPage || !mBtnRightPage) return;
    const int paper = BookPro->CurrentPaper();
    bool left = true, right = true;
    // With the initial range of 1 to 2, paper 1 offers only the right arrow and paper 2 only the
    // left. Once DynamicGeneraPaper raises the end, paper 2 offers both.
    if (paper >= BookPro->endFlippingPaper) {
        right = false;
    } else if (paper <= BookPro->startFlippingPaper) {
        left = false;
    }
    mBtnLeftPage->node()->SetActive(left);
    mBtnRightPage->node()->SetActive(right);
}

void UINotePanel::TweenTab(Eng::Image* tab, Eng::Color color, Eng::Vec2 size) {
    if (!tab) return;
    Eng::Ref<Eng::Image> ref(tab);
    // Both tweens start from the tab's present colour and size, so the change runs on from
    // whatever is shown. The Refs make the steps do nothing once the tab is gone.
    Eng::Tween::To([ref] { return ref ? ref->color : Eng::Color{}; },
                   [ref](Eng::Color c) {
                       if (ref) ref->SetColor(c);
                   },
                   color, TAB_TIME);
    Eng::Ref<Eng::Node> n(tab->node());
    Eng::Tween::To([n] { return n ? n->Transform().SizeDelta() : Eng::Vec2{}; },
                   [n](Eng::Vec2 s) {
                       if (n) n->Transform().SetSizeDelta(s);
                   },
                   size, TAB_TIME);
}

void UINotePanel::ShowTabRole() {
    TweenTab(mIvRoleTab, Eng::Color{1, 1, 1, 1}, TAB_ON_SIZE);
    TweenTab(mIvFileTab, TAB_OFF, TAB_OFF_SIZE);
    // The roles are requested only while the list is empty; later visits just switch the tabs. A
    // failed request leaves it empty, so the next visit asks again.
    if (!mRoleMap.empty()) return;
    Eng::Ref<UINotePanel> self(this);
    Request(Api::CMD_UNLOCKED_ROLE, [self](MsgNetHttp& m) {
        m.SetActionSuc<std::vector<int>>(
            [self](std::shared_ptr<std::vector<int>> roles) {
                if (UINotePanel* p = self.Get()) p->ShowRoleList(std::move(roles));
            },
            false);
        m.SetActionFail([](int, const std::string& msg) { JLog::E("获取解锁人物失败：" + msg, TAG); });
    });
}

void UINotePanel::ShowTabFile() {
    TweenTab(mIvFileTab, Eng::Color{1, 1, 1, 1}, TAB_ON_SIZE);
    TweenTab(mIvRoleTab, TAB_OFF, TAB_OFF_SIZE);
    // After an answer the list is never empty, since ShowPropList pads it even when no prop was
    // collected. The props are therefore not requested again on later visits, but a failed request
    // is repeated.
    if (!mPropList.empty()) return;
    Eng::Ref<UINotePanel> self(this);
    Request(Api::CMD_UNLOCK_PROP, [self](MsgNetHttp& m) {
        m.SetActionSuc<std::vector<std::shared_ptr<JPanoramaPropInfo>>>(
            [self](std::shared_ptr<std::vector<std::shared_ptr<JPanoramaPropInfo>>> props) {
                if (UINotePanel* p = self.Get()) p->ShowPropList(std::move(props));
            },
            false);
        m.SetActionFail([](int, const std::string& msg) { JLog::E("获取解锁道具失败：" + msg, TAG); });
    });
}

// [SECTION] Roles

void UINotePanel::ShowRoleList(std::shared_ptr<std::vector<int>> roleList) {
    // An empty or missing answer still goes on to build the list; all its roles are then locked.
    if (!roleList || roleList->empty()) ShowToast(NO_ROLE_TOAST);
    mRoleMap.clear();
    if (const JGameDataMaps* maps = GlobalGameData::MapsData()) {
        for (const auto& role : maps->roles) {
            if (!role) continue;
            const bool listed =
                role->type == eRoleType::TYPE_ROLE_CONSTAR || role->type == eRoleType::TYPE_ROLE_LEAD;
            // Only the lead and constar types with a spinecover appear, whether unlocked or not.
            if (!listed || role->spinecover.empty()) continue;
            // The package's records are shared: the notebook marks its own copies.
            auto copy = std::make_shared<JRoleMap>(*role);
            // The null test comes first, so without an answer each copy is marked locked.
            copy->unlock =
                roleList && std::find(roleList->begin(), roleList->end(), role->roleid) != roleList->end();
            mRoleMap.push_back(std::move(copy));
        }
    }
    // Unlocked roles come first, and within each group those with an avatar. A locked role with
    // avatar, an unlocked one without and an unlocked one with it end up in reverse order. The
    // stable sort keeps the package's order among equals.
    std::stable_sort(mRoleMap.begin(), mRoleMap.end(), [](const auto& a, const auto& b) {
        if (a->unlock != b->unlock) return a->unlock;
        return !a->avatar.empty() && b->avatar.empty();
    });
    JLog::I("角色数量：" + std::to_string(mRoleMap.size()), TAG);
    if (!RoleScrollView) return;
    RoleScrollView->ReloadData();
    // After the sort the first role is unlocked if any is. Clicking its cell fills the details
    // page through the action set in GetCellView, so the list must be reloaded first. With no
    // unlocked role nothing is chosen.
    if (!mRoleMap.empty() && mRoleMap.front()->unlock) {
        if (Eng::Node* cell = RoleScrollView->CellAtIndex(0))
            if (auto* item = cell->GetComponent<ItemNoteBookRole>()) item->OnCellClick();
    }
    if (mLoader) mLoader->LoadAsync();
}

int UINotePanel::GetNumberOfCells(Eng::RecyclingListView&) {
    return static_cast<int>(mRoleMap.size());
}

float UINotePanel::GetCellViewSize(Eng::RecyclingListView&, int) {
    return CELL_SIZE;
}

void UINotePanel::GetCellView(Eng::RecyclingListView&, Eng::Node* cell, int index) {
    // Guards the index against the present list, as mRoleMap is rebuilt by ShowRoleList.
    if (!cell || index < 0 || index >= static_cast<int>(mRoleMap.size())) return;
    auto* item = cell->GetComponent<ItemNoteBookRole>();
    if (!item) return;
    // The chosen id goes along so that a cell scrolled out and back in gets its mark again.
    item->SetData(mRoleMap[index], mLoader.get(), mTgGroup, mCurrChooseRoleID);
    Eng::Ref<UINotePanel> self(this);
    item->SetOnClickAction([self](std::shared_ptr<JRoleMap> role) {
        if (UINotePanel* p = self.Get()) p->ShowRoleInfo(std::move(role));
    });
    // SetData may have added an avatar request; cells that scroll in later have no other caller to
    // start it.
    if (mLoader) mLoader->LoadAsync();
}

void UINotePanel::ShowRoleInfo(std::shared_ptr<JRoleMap> roleMap) {
    if (!roleMap) return;
    // Set before the picture is requested, since the callback below compares it with the id it was
    // started for. It also tells GetCellView which cell to mark.
    mCurrChooseRoleID = roleMap->roleid;
    if (mTvName) mTvName->SetText(ItemNoteBookRole::ShownName(*roleMap));
    if (mTvAge) mTvAge->SetText(std::to_string(roleMap->age));
    if (mTvHeight) mTvHeight->SetText(std::to_string(roleMap->height) + "cm");
    if (mTvIntro) mTvIntro->SetText(roleMap->intro);
    if (roleMap->img.empty() || !mIvRole || !mLoader) return;
    Eng::Ref<UINotePanel> self(this);
    const int id = roleMap->roleid;
    mLoader->Add2Load(Texture2DRes::Tag + roleMap->img, [self, id](bool ok, Res& res) {
        UINotePanel* p = self.Get();
        // Only the role still chosen.
        if (!p || !ok || !p->mIvRole || p->mCurrChooseRoleID != id) return;
        auto texture = res.AssetAs<Eng::Texture>();
        if (!texture) return;
        Eng::RawImage* image = p->mIvRole;
        image->texture = texture;
        // The size is taken from the new texture, so it must be assigned before this call; the
        // scale then reduces it, a 1000 x 500 picture appearing as 800 x 400.
        image->SetNativeSize();
        image->node()->Transform().SetLocalScale(Eng::Vec3{0.8f, 0.8f, 1});
        // Starts invisible and fades in over 0.1 seconds. If the picture is gone during the fade,
        // the getter answers with the target 1 and the setter does nothing.
        image->SetColor(image->color.WithAlpha(0));
        Eng::Ref<Eng::RawImage> ref(image);
        Eng::Tween::To([ref] { return ref ? ref->color.a : 1.0f; },
                       [ref](float a) {
                           if (ref) ref->SetColor(ref->color.WithAlpha(a));
                       },
                       1.0f, 0.1f);
    });
    mLoader->LoadAsync();
}

// [SECTION] The archive

void UINotePanel::ShowPropList(std::shared_ptr<std::vector<std::shared_ptr<JPanoramaPropInfo>>> propList) {
    // Counted before the padding below, so the shown number holds the entries received and not the
    // empty slots.
    const size_t n = propList ? propList->size() : 0;
    JLog::I("已解锁道具数量：" + std::to_string(n), TAG);
    if (mTvCurrCollect) mTvCurrCollect->SetText("收集数量: <b>" + std::to_string(n) + "</b> /???");
    mPropList = propList ? *propList : std::vector<std::shared_ptr<JPanoramaPropInfo>>{};
    // Fills a short list with null entries up to one full spread. They appear as locked slots, and
    // the copy of the first PagePropSize entries further down stays within the list.
    if (mPropList.size() < static_cast<size_t>(PagePropSize)) mPropList.resize(PagePropSize);
    // The papers are added before the arrows are updated, as the update depends on the book's last
    // paper.
    DynamicGeneraPaper(static_cast<int>(mPropList.size()));
    UpdateNextUI();
    std::vector<std::shared_ptr<JPanoramaPropInfo>> first(mPropList.begin(),
                                                          mPropList.begin() + PagePropSize);
    ShowPropCor(BookPro ? BookPro->CurrentPaper() : 2, std::move(first));
}

void UINotePanel::DynamicGeneraPaper(int propCount) {
    // One spread fits on the papers from BuildBook, so up to PagePropSize entries change nothing.
    // Fewer than three papers means the book was not built, and papers[2] must not be touched.
    if (propCount <= PagePropSize || !BookPro || BookPro->papers.size() < 3) return;
    // Paper 2's back becomes an archive page; the closing page moves to the last paper.
    BookPro->papers[2].back = Eng::Ref<Eng::Node>(MakePage(BACK_PAGE, PageLeft));
    // The number of spreads rounded up, less the one that exists. PagePropSize + 1 entries need 2
    // spreads and add 1 paper; twice PagePropSize also adds 1, and one entry more adds 2.
    const int added = (propCount + PagePropSize - 1) / PagePropSize - 1;
    for (int k = 0; k < added; ++k) {
        // An added paper's front completes the spread begun by the back before it, and its own
        // back begins the next. After the last one no spread follows, so its back takes the
        // closing page.
        const bool last = k == added - 1;
        Eng::Node* front = MakePage(FRONT_PAGE, PageRight);
        Eng::Node* back = last ? PageEnd : MakePage(BACK_PAGE, PageLeft);
        BookPro->papers.push_back({Eng::Ref<Eng::Node>(front), Eng::Ref<Eng::Node>(back)});
    }
    // The closing page is drawn over the pages made before it.
    if (PageEnd) PageEnd->SetAsLastSibling();
    // Lets the book turn to the new papers: one added paper makes four, so the last index is 3.
    // UpdatePages follows once list and range agree.
    BookPro->endFlippingPaper = static_cast<int>(BookPro->papers.size()) - 1;
    BookPro->UpdatePages();
}

// Fills the spread of the given paper one page per frame. The lambda captures nothing and takes
// its values as parameters: a coroutine copies those into its own frame, while captures would
// vanish with the temporary lambda at the first wait.
void UINotePanel::ShowPropCor(int page, std::vector<std::shared_ptr<JPanoramaPropInfo>> allList) {
    Routines().Start([](UINotePanel* p, int page,
                        std::vector<std::shared_ptr<JPanoramaPropInfo>> entries) -> Eng::Routine {
        // Rounded up, so a last half that is only partly filled still counts. If a half holds 9,
        // 10 entries make 2 groups and 9 make 1.
        const int groups = (static_cast<int>(entries.size()) + PagePropHalfSize - 1) / PagePropHalfSize;
        for (int k = 0; k < groups; ++k) {
            // Tested in every round, since the book may go away during the frame waited below.
            if (!p->BookPro) co_return;
            // Even groups go to the left page, the back of the paper before; odd ones to the
            // right. For page 2 that is paper 1's back, then paper 2's front.
            const int paper = k % 2 == 0 ? page - 1 : page;
            if (paper < 0 || paper >= static_cast<int>(p->BookPro->papers.size())) continue;
            const auto& sheet = p->BookPro->papers[paper];
            Eng::Node* side = k % 2 == 0 ? sheet.back.Get() : sheet.front.Get();
            auto* target = side ? side->GetComponent<NotePropPageBack>() : nullptr;
            if (!target) continue;
            const auto from = entries.begin() + k * PagePropHalfSize;
            // The last group ends at the list's end: with halves of 9 and 10 entries, the second
            // group takes just entry 9.
            const auto to =
                entries.begin() + std::min<int>(static_cast<int>(entries.size()), (k + 1) * PagePropHalfSize);
            target->ShowPropList({from, to}, ItemBookProp::Template, p->mLoader.get());
            if (p->mLoader) p->mLoader->LoadAsync();
            // Making a page's slots takes time, so the second page waits for the next frame.
            co_await Eng::NextFrame();
        }
    }(this, page, std::move(allList)));
}

// [SECTION] Closing

void UINotePanel::ReleaseLoader() {
    // Clearing the pointer makes a second call do nothing, which matters because both OnClose and
    // OnDestroy call this.
    if (mLoader) mLoader->Recycle2Cache();
    mLoader.reset();
}

void UINotePanel::OnClose() {
    // Detached before the loader is released, so that the list no longer asks this panel for
    // cells.
    if (RoleScrollView) RoleScrollView->SetDataSource(nullptr);
    ReleaseLoader();
    UIIOCPanel::OnClose();
}

void UINotePanel::OnDestroy() {
    // Covers a panel destroyed without having been closed; after OnClose there is nothing left to
    // release.
    ReleaseLoader();
    UIIOCPanel::OnDestroy();
}

}  // namespace Qel
