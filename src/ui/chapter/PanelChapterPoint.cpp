// PanelChapterPoint: opening and closing the flowchart, its header, the unlock answer, the
// saved branch point from the content file, the layout walk and the jumps.
#include "src/ui/chapter/PanelChapterPoint.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/tween/Tween.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITextures.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/EventBus.h"
#include "src/core/EventUI.h"
#include "src/core/ExtUtils.h"
#include "src/core/JLog.h"
#include "src/core/MsgCenter.h"
#include "src/core/QelUtils.h"
#include "src/core/UIManager.h"
#include "src/core/UIMsg.h"
#include "src/core/panels/IReadPanoramaMode.h"
#include "src/core/panels/UIChapterListPanelData.h"
#include "src/core/panels/UIEscPanelData.h"
#include "src/core/panels/UIHomePanelData.h"
#include "src/core/panels/UIReadPanelData.h"
#include "src/core/shell/ShellUI.h"
#include "src/data/JumpInfo.h"
#include "src/data/PackageReader.h"
#include "src/data/RecordJson.h"
#include "src/net/Api.h"
#include "src/res/LocalTextRes.h"
#include "src/res/framework/ResLoader.h"
#include "src/ui/chapter/ItemChapter.h"

namespace Qel {

namespace {
// Opening a chapter starts two things at once, the slide-in and the unlock request, and whichever
// ends last calls ShowPointList. That method starts the layout walk directly, or first reads the
// chapter's content to find the branch point that leads to the saved position. The walk is a
// coroutine holding raw item pointers, so it has to be stopped before the items are destroyed.
// mGeneration ties asynchronous answers to the opening that asked for them, and a tap on an item
// ends in JumpTo, which needs no panel instance.
constexpr const char* TAG = "PanelChapterPoint";
}

// Has to run before the first ShowChapterPointList, which dereferences mGeneration without a
// check. The hidden position is one full game width to the right: with a width of 1920 the
// background waits at (1920, 100), and the slide brings it to (0, 0).
void PanelChapterPoint::Bind() {
    Eng::Node* n = node();
    for (int d = 0; d < 10; ++d) ChapterNumPic[d] = DIGIT_PREFIX + std::to_string(d) + ".png";
    mIvBackgroup = n->Find("mIvBackgroup");
    mBtnPointBack = n->Find<Eng::Button>("mBtnPointBack");
    Content = n->Find("mIvBackgroup/Scroll/Viewport/Content");
    mTvProgress = n->Find<Eng::Text>("mIvBackgroup/mTvProgress");
    mTvChapterTitle = n->Find<Eng::Text>("mIvBackgroup/mTvChapterTitle");
    mTvNum = n->Find<Eng::Text>("mIvBackgroup/mTvNum");
    mIvNumLeft = n->Find<Eng::Image>("mIvBackgroup/mIvNumLeft");
    mIvNumRight = n->Find<Eng::Image>("mIvBackgroup/mIvNumRight");
    need_blur_bg = true;
    mGeneration = std::make_shared<int>(0);
    if (mIvBackgroup) {
        const Eng::Vec2 size = QelUtils::GetGameWidthHeight();
        mIvBackgroup->Transform().SetSizeDelta(size);
        mHidePos = {size.x, 100};
        mIvBackgroup->Transform().SetAnchoredPosition(mHidePos);
    }
    if (mBtnPointBack) {
        mBtnPointBack->node()->SetActive(false);
        // Callbacks that can outlive the panel hold a Ref and look it up when they run, so a late
        // call finds null and does nothing.
        Eng::Ref<PanelChapterPoint> self(this);
        ExtUtils::AddListenerWithCD(mBtnPointBack, [self] {
            if (PanelChapterPoint* p = self.Get()) p->Hide();
        });
    }
}

bool PanelChapterPoint::IsOpen() const {
    return node()->ActiveSelf();
}

// Also true while sliding out, so an answer arriving then is stored but not built.
bool PanelChapterPoint::IsSliding() const {
    return mSlide && mSlide->IsPlaying();
}

bool PanelChapterPoint::IsLayingOut() const {
    return const_cast<PanelChapterPoint*>(this)->Routines().IsRunning(mWalk);
}

void PanelChapterPoint::ShowChapterPointList(std::shared_ptr<JChapterStructMap> info,
                                             std::shared_ptr<JShowinfo> storeInfo) {
    if (!info) return;
    // Another chapter (or the same one again): the chart and answer of the last opening
    // are dropped, so the slide never builds the new chart from the old answer.
    StopWalk();
    ClearContent();
    mUnlockInfo.reset();
    // Callbacks of the previous opening captured the old number. If they hold 1 and this makes it
    // 2, their comparison fails and a late answer for another chapter cannot reach this chart.
    ++*mGeneration;

    ShowBlur();
    node()->SetAsLastSibling();
    mChapterStruct = info;
    mShowinfo = storeInfo;

    if (mTvChapterTitle) mTvChapterTitle->SetText(info->title);
    if (mTvProgress) mTvProgress->SetText("");
    // No saved position and a vigor of 0 look the same: the text stays empty.
    if (mTvNum)
        mTvNum->SetText(storeInfo && storeInfo->vigor != 0 ? "精神值: " + std::to_string(storeInfo->vigor)
                                                           : "");
    // Both digits index the ten entries of ChapterNumPic, so each must lie in 0 to 9.
    const auto [left, right] = ItemChapter::NumberDigits(info->index);
    if (mIvNumLeft) mIvNumLeft->texture = Eng::UITextures::Load(ChapterNumPic[left]);
    if (mIvNumRight) mIvNumRight->texture = Eng::UITextures::Load(ChapterNumPic[right]);

    Eng::Ref<PanelChapterPoint> self(this);
    // The weak pointer expires with the panel, while `mine` keeps the number of this opening by
    // value. A callback needs both the live counter and an equal number.
    std::weak_ptr<int> gen = mGeneration;
    const int mine = *mGeneration;
    Request(Api::CMD_UNLOCK_CHAPTER, [self, gen, mine, chapterid = info->chapterid](MsgNetHttp& m) {
        m.AddBussionInfo("chapterid", chapterid);
        m.SetActionSuc<JChapterUnlockInfo>([self, gen, mine](std::shared_ptr<JChapterUnlockInfo> answer) {
            auto g = gen.lock();
            PanelChapterPoint* p = self.Get();
            if (p && g && *g == mine) p->OnUnlockInfo(std::move(answer));
        });
        // After a failure mUnlockInfo is still null, so the end of the slide builds nothing and
        // the chart stays empty.
        m.SetActionFail([](int, const std::string& msg) {
            JLog::E("获取解锁选项失败：" + msg, TAG);
            ShowToast(msg);
        });
    });

    if (!mIvBackgroup) return;
    // A slide-out left running would write the same position as the new tween, and its completion
    // would deactivate the panel that was just opened.
    if (mSlide) mSlide->Kill();
    Eng::Ref<Eng::Node> bg(mIvBackgroup);
    // The tween starts from the current position, so reopening halfway through a slide-out turns
    // back from there instead of jumping to the edge.
    mSlide =
        Eng::Tween::To([bg] { return bg.Get() ? bg.Get()->Transform().AnchoredPosition() : Eng::Vec2{}; },
                       [bg](Eng::Vec2 v) {
                           if (Eng::Node* b = bg.Get()) b->Transform().SetAnchoredPosition(v);
                       },
                       Eng::Vec2{0, 0}, SLIDE_TIME)
            ->SetEase(Eng::Ease::OutCubic)
            ->OnComplete([self] {
                PanelChapterPoint* p = self.Get();
                if (!p) return;
                if (p->mBtnPointBack) p->mBtnPointBack->node()->SetActive(true);
                // An answer that came during the slide was only stored by OnUnlockInfo, so it is
                // built here. If none has come yet, OnUnlockInfo builds the chart itself later.
                if (p->mUnlockInfo && !p->mUnlockInfo->options.empty()) p->ShowPointList();
            });
}

// The walk is stopped before the items go, because it keeps a raw pointer to the last placed item
// across frames. The node stays active until the slide-out ends, otherwise the movement would not
// be seen.
void PanelChapterPoint::Hide() {
    StopWalk();
    ClearContent();
    if (!mIvBackgroup) {
        node()->SetActive(false);
        return;
    }
    if (mSlide) mSlide->Kill();
    Eng::Ref<PanelChapterPoint> self(this);
    Eng::Ref<Eng::Node> bg(mIvBackgroup);
    mSlide =
        Eng::Tween::To([bg] { return bg.Get() ? bg.Get()->Transform().AnchoredPosition() : Eng::Vec2{}; },
                       [bg](Eng::Vec2 v) {
                           if (Eng::Node* b = bg.Get()) b->Transform().SetAnchoredPosition(v);
                       },
                       mHidePos, SLIDE_TIME)
            ->SetEase(Eng::Ease::InCubic)
            ->OnComplete([self] {
                PanelChapterPoint* p = self.Get();
                if (!p) return;
                if (p->mBtnPointBack) p->mBtnPointBack->node()->SetActive(false);
                // A content load that finishes during the slide-out still belongs to the current
                // generation and can start a walk after the first StopWalk, so it is stopped again
                // before the node is deactivated.
                p->StopWalk();
                p->node()->SetActive(false);
            });
}

// A null answer and one without options are treated alike: a toast and no chart. The end of the
// slide tests the same condition, so it does not build one either.
void PanelChapterPoint::OnUnlockInfo(std::shared_ptr<JChapterUnlockInfo> info) {
    mUnlockInfo = std::move(info);
    if (!mUnlockInfo || mUnlockInfo->options.empty()) {
        ShowToast(NO_OPTIONS);
        return;
    }
    // Built once, by whichever of the slide and this answer ends last.
    if (!IsSliding()) ShowPointList();
}

// mItems does not own its items; they live on nodes under Content. The list is emptied along with
// them so that it keeps no dangling pointers, and callers stop the walk first.
void PanelChapterPoint::ClearContent() {
    mItems.clear();
    if (!Content) return;
    for (Eng::Node* child : Content->Children()) child->Destroy();
}

void PanelChapterPoint::StopWalk() {
    Routines().Stop(mWalk);
}

void PanelChapterPoint::ShowPointList() {
    // A rebuild replaces the chart: the walk placing the old one must not add to it.
    StopWalk();
    ClearContent();
    if (!mUnlockInfo || !mChapterStruct) return;
    // Progress is a fraction from 0 to 1. A larger value such as 1.2 is logged and shown as 100%.
    if (mUnlockInfo->progress > 1) {
        JLog::E("进度大于1,请后端检查出错误", TAG);
        mUnlockInfo->progress = 1;
    }
    // The cast cuts off decimals: 0.5 gives 50%, while 0.999 gives 99%, so an almost finished
    // chapter does not read 100%.
    if (mTvProgress)
        mTvProgress->SetText(std::to_string(static_cast<int>(mUnlockInfo->progress * 100)) + "%");
    const auto& store = mUnlockInfo->storeinfo;
    // The content file is needed only when the saved position lies in this chapter. Otherwise the
    // walk starts at once with 0 as the branch point to match.
    if (store && store->chapterid == mChapterStruct->chapterid)
        LoadContentThenLayout();
    else
        mWalk = Routines().Start(LoadPointList(mChapterStruct, 0));
}

void PanelChapterPoint::LoadContentThenLayout() {
    // Made on first use and kept for later openings until OnDestroy.
    if (!mLoader) mLoader = ResLoader::Allocate();
    const std::string confile = mChapterStruct->confile;
    const std::string asset = LocalTextRes::Tag + confile;
    Eng::Ref<PanelChapterPoint> self(this);
    std::weak_ptr<int> gen = mGeneration;
    const int mine = *mGeneration;
    std::shared_ptr<JChapterStructMap> chapter = mChapterStruct;
    mLoader->Add2Load(asset, [self, gen, mine, chapter, confile, asset](bool ok, Res& res) {
        std::string text;
        // The text is copied out before ReleaseRes below, after which the resource must not be
        // relied on.
        if (auto* t = dynamic_cast<LocalTextRes*>(&res)) text = t->ResultText;
        PanelChapterPoint* p = self.Get();
        auto g = gen.lock();
        if (!p || !g || *g != mine) return;
        if (p->mLoader) p->mLoader->ReleaseRes(asset);
        if (!ok || text.empty()) {
            JLog::E("获取内容为空", TAG);
            return;
        }
        auto parsed = PackageReader::ParseChapterContent(text);
        if (!parsed.ok()) {
            JLog::E("获取内容为空", TAG);
            return;
        }
        const ChapterContent& items = parsed.value();
        JLog::I("获取章节内容完毕,路径:" + confile + ",长度" + std::to_string(items.size()), TAG);
        if (items.empty() || !p->mUnlockInfo || !p->mUnlockInfo->storeinfo) return;
        // Finds the last item with options up to and including the saved one. With conids 10
        // (options), 11, 12 (options), 13, a saved 13 gives 12 and a saved 11 gives 10. A saved 12
        // gives 12 itself, because the option test comes before the break. With no option item on
        // the way the result stays 0.
        const int saved = p->mUnlockInfo->storeinfo->conid;
        int current = 0;
        for (const auto& item : items) {
            if (!item) continue;
            if (item->HasOption()) current = item->conid;
            if (item->conid == saved) break;
        }
        p->mWalk = p->Routines().Start(p->LoadPointList(chapter, current));
    });
    mLoader->LoadAsync();
}

// A failure is logged and returned as null; MakeItem passes the null on and the walk ends there.
Eng::Node* PanelChapterPoint::GetItemObj(Eng::Node* parent) {
    auto made = Eng::TemplateLibrary::Instance().Instantiate(ItemChapterPoint::TEMPLATE, parent);
    if (!made.ok()) {
        JLog::E(made.error(), TAG);
        return nullptr;
    }
    return made.value();
}

// Keeps the order of the answer and skips null entries. An empty result matters to the walk: it
// ends after placing that column.
ItemChapterPoint::UnlockList PanelChapterPoint::GetUnlockOptList(int conid) const {
    ItemChapterPoint::UnlockList list;
    if (!mUnlockInfo) return list;
    for (const auto& o : mUnlockInfo->options)
        if (o && o->conid == conid) list.push_back(o);
    return list;
}

// The item also receives the factory and the list lookup, because it makes the columns nested
// inside it on its own. Only main-line items enter mItems.
ItemChapterPoint* PanelChapterPoint::MakeItem() {
    Eng::Ref<PanelChapterPoint> self(this);
    ItemChapterPoint::ItemFactory factory = [self](Eng::Node* parent) -> Eng::Node* {
        PanelChapterPoint* p = self.Get();
        return p ? p->GetItemObj(parent) : nullptr;
    };
    ItemChapterPoint* item = ItemChapterPoint::Make(factory, Content);
    if (!item) return nullptr;
    item->mFuncItemObj = factory;
    item->mFuncUnlockList = [self](int conid) {
        PanelChapterPoint* p = self.Get();
        return p ? p->GetUnlockOptList(conid) : ItemChapterPoint::UnlockList{};
    };
    mItems.push_back(item);
    return item;
}

void PanelChapterPoint::SetContentWidth(float width) {
    if (!Content) return;
    Eng::RectTransform& t = Content->Transform();
    // Width is cut to a whole unit (812.7 becomes 812) and the height is kept.
    t.SetSizeDelta({static_cast<float>(static_cast<int>(width)), t.SizeDelta().y});
}

// `info` is taken by value so that the coroutine frame keeps the chapter alive across its
// suspensions. Any item that cannot be made ends the walk and leaves the chart as far as it got.
Eng::Routine PanelChapterPoint::LoadPointList(std::shared_ptr<JChapterStructMap> info, int currOpConId) {
    if (!info || !Content) co_return;
    Eng::Ref<PanelChapterPoint> self(this);
    // The tap listener stays on the button, so it holds the chapter weakly rather than extending
    // its life.
    std::weak_ptr<JChapterStructMap> weakInfo = info;
    auto titleTap = [self, weakInfo] {
        PanelChapterPoint* p = self.Get();
        if (auto i = weakInfo.lock(); p && i) p->OnItemClick(nullptr, i);
    };
    // A chapter without branch points gets just the title and the end label, placed without
    // waiting for a frame.
    if (info->nodelist.empty()) {
        ItemChapterPoint* title = MakeItem();
        if (!title) co_return;
        title->ShowFirstItemHor(*info);
        ExtUtils::AddListenerWithCD(title->mBtnTitle, titleTap);
        SetContentWidth(title->mAllWidth);
        ItemChapterPoint* end = MakeItem();
        if (!end) co_return;
        end->ShowLastChapterPoint(title, *info);
        SetContentWidth(end->mAllWidth);
        co_return;
    }
    JLog::I("全部选项数量：" + std::to_string(info->nodelist.size()), TAG);
    ItemChapterPoint* previous = MakeItem();
    if (!previous) co_return;
    previous->ShowFirstItem(*info);
    ExtUtils::AddListenerWithCD(previous->mBtnTitle, titleTap);
    // Until the walk ends, the scrollable width stays at the title's; the loop sets it again only
    // when it stops early or after the last item.
    SetContentWidth(previous->mAllWidth);

    const int storeChapter = mShowinfo ? mShowinfo->chapterid : 0;
    for (size_t i = 0; i < info->nodelist.size(); ++i) {
        const auto& point = info->nodelist[i];
        if (!point) continue;
        const ItemChapterPoint::UnlockList chosen = GetUnlockOptList(point->conid);
        ItemChapterPoint* item = MakeItem();
        if (!item) co_return;
        // The column after the matched branch point marks the saved position on its main line; the
        // others get the chapter whose option markers to highlight. With columns 10, 12, 15 and
        // currOpConId 12, column 15 gets ShowMainStore. This has to be settled before ShowPointNew
        // draws the item.
        if (previous->mConInfo && previous->mConInfo->conid == currOpConId)
            item->ShowMainStore();
        else
            item->mStoreChapterIdID = storeChapter;
        JLog::I("加载选项：" + point->cont + ", 选项数量：" + std::to_string(chosen.size()), TAG);
        item->mPreItem = previous;
        item->mConInfo = point;
        item->ShowPointNew(static_cast<int>(i), previous, point, chosen);
        item->mActionClick = [self](std::shared_ptr<JConInfo> c) {
            if (PanelChapterPoint* p = self.Get()) p->OnItemClick(std::move(c), nullptr);
        };
        item->mActionStore = [] {};
        previous = item;
        if (chosen.empty()) {
            // The walk stops at the first branch point without a choice; the scrollable
            // width reaches past the lock lines of the last column placed (a column
            // without a choice adds nothing to the running width).
            SetContentWidth(std::max(previous->mAllWidth, previous->DrawnRight()));
            co_return;
        }
        // Spreads the layout over frames. `previous` is still valid on resuming only because
        // whoever clears Content stops this routine first.
        co_await Eng::NextFrame();
        // Reached only if the last column has a choice too: with three points, at i = 2. The end
        // label then becomes `previous`, so the final width includes it.
        if (i + 1 == info->nodelist.size()) {
            JLog::I("显示结尾：" + RecordJson::ToJson(*info), TAG);
            ItemChapterPoint* end = MakeItem();
            if (!end) co_return;
            end->ShowLastChapterPoint(previous, *info);
            previous = end;
        }
    }
    SetContentWidth(previous ? previous->mAllWidth : 0);
}

// `info` wins if both are given. A title has no conid of its own, so -1 is passed on; a column
// brings its own chapter and conid. With neither, nothing is asked.
void PanelChapterPoint::OnItemClick(std::shared_ptr<JConInfo> conInfo,
                                    std::shared_ptr<JChapterStructMap> info) {
    int chapterId = 0, conId = 0;
    std::string ask;
    if (info) {
        ask = ASK_CHAPTER;
        chapterId = info->chapterid;
        conId = -1;
    } else if (conInfo) {
        ask = std::string(ASK_POINT) + conInfo->cont;
        chapterId = conInfo->chapterid;
        conId = conInfo->conid;
    } else {
        return;
    }
    ShowPopup([ask, chapterId, conId](UIPopupCommonData& d) {
        d.Content = ask;
        // Only plain numbers are captured, so the button works even if the chart is gone by then.
        d.ActionBtnRightClick = [chapterId, conId] { JumpTo(chapterId, conId); };
    });
}

// With the reading panel open, the jump is a message to it; otherwise the panel is opened with the
// target in its start data. Either way the escape menu, if open, and the chapter list are closed
// last.
void PanelChapterPoint::JumpTo(int chapterId, int conId) {
    if (UIManager::IsOpen(UIReadPanelData::PanelName)) {
        if (IReadPanoramaMode::InPanorama()) {
            // Leave the panorama: its scene lives under the background layer.
            if (Eng::UIRoot* root = Eng::UIRoot::Current())
                if (Eng::Node* bg = root->Layer(Eng::UILayer::Background))
                    for (Eng::Node* child : bg->Children()) child->Destroy();
            // Sent before the jump message, so exploring is ended before reading is redirected.
            EventBus::Instance().Send(EventUI::FinishExplore);
        }
        UIMsg msg(EventUI::JumpCont, JumpInfo{chapterId, conId, true});
        MsgCenter::Instance().SendMsg(msg);
    } else {
        UIManager::Hide(UIHomePanelData::PanelName);
        auto read = std::make_shared<JStartRead>();
        read->showinfo = std::make_shared<JShowinfo>();
        read->showinfo->chapterid = chapterId;
        read->showinfo->conid = conId;
        read->showinfo->ShowSplash = true;
        auto data = std::make_shared<UIReadPanelData>();
        data->ReadInfo = std::move(read);
        UIManager::Open(UIReadPanelData::PanelName, data);
    }
    if (UIManager::IsOpen(UIEscPanelData::PanelName)) UIManager::Close(UIEscPanelData::PanelName);
    UIManager::Close(UIChapterListPanelData::PanelName);
}

void PanelChapterPoint::OnDestroy() {
    // The loader goes back to its cache before the pointer is dropped, and the base class cleans
    // up last.
    if (mLoader) mLoader->Recycle2Cache();
    mLoader.reset();
    UIBlurElement::OnDestroy();
}

}  // namespace Qel
