// UIChapterListPanel: the unlock request, the endings counter, the cards and the taps.
#include "src/ui/chapter/UIChapterListPanel.h"

#include <string>

#include "engine/gfx/Material.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/ExtStr.h"
#include "src/core/ExtUtils.h"
#include "src/core/GlobalGameData.h"
#include "src/core/JLog.h"
#include "src/core/panels/UIHomePanelData.h"
#include "src/core/shell/IPanelResLoader.h"
#include "src/core/shell/ShellUI.h"
#include "src/net/Api.h"
#include "src/ui/chapter/ItemChapter.h"
#include "src/ui/chapter/PanelChapterPoint.h"

namespace Qel {

namespace {
// Joins two sources: the chapter structure held in the global data and the server's answer about
// opened chapters. OnInit finds the nodes and sends the request; the answer fills the counter,
// writes the opened chapters' records onto the matching structure entries and then builds the
// cards from those entries. A later tap reads the same record to choose between a toast and the
// flowchart. Covers come in separately through the loader, which is created in OnInit and dropped
// in OnClose.
constexpr const char* TAG = "UIChapterListPanel";

// The search resumes behind the inserted text, so a replacement that itself contains `what` is not
// replaced again. `what` must not be empty: an empty string is found at every position and the
// loop would not end.
std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}
}  // namespace

std::shared_ptr<Eng::Material> UIChapterListPanel::GrayMaterial() {
    static std::shared_ptr<Eng::Material> gray;
    if (!gray) gray = Eng::Material::CreateGray(GRAY_FACTOR);
    return gray;
}

void UIChapterListPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    UIIOCPanel::OnInit(data);
    mDataHolder.Set(data);
    mLoader = IPanelResLoader::Create();
    Eng::Node* n = node();
    BtnBack = n->Find<Eng::Button>("BtnBack");
    mTvFinish = n->Find<Eng::Text>("mTvFinish");
    Content = n->Find("Content");
    Eng::Ref<UIChapterListPanel> self(this);
    // Sent from OnInit, so opening the panel again through OnOpen alone does not ask the server
    // anew. The answer may arrive after the panel is gone, hence the Ref that is looked up before
    // use.
    Request(Api::CMD_UNLOCK_CHAPTER, [self](MsgNetHttp& m) {
        m.SetActionSuc<JChapterUnlockInfo>([self](std::shared_ptr<JChapterUnlockInfo> info) {
            if (UIChapterListPanel* p = self.Get()) p->OnUnlockInfo(std::move(info));
        });
        m.SetActionFail([](int, const std::string& msg) {
            JLog::E("获取解锁章节失败：" + msg, TAG);
            ShowToast(msg);
        });
    });
}

void UIChapterListPanel::OnOpen(std::shared_ptr<Eng::UIPanelData> data) {
    UIIOCPanel::OnOpen(data);
    // A null record leaves the one from OnInit in place for BindBack to read.
    if (data) mDataHolder.Set(data);
    BindBack();
}

void UIChapterListPanel::BindBack() {
    if (!BtnBack) return;
    // Bound again on every open: the record of this open decides where back leads.
    ExtUtils::RemoveAllListeners(BtnBack);
    // Copied when binding, so the listener keeps this open's value even if the record is replaced
    // later.
    const bool fromHome = mData().FromHome;
    ExtUtils::AddListenerWithCD(BtnBack, [this, fromHome] {
        if (fromHome) ShowHomePanel();
        Close();
    });
}

// The reached count is set two points larger than the counter's font and in its own colour; the
// total stays plain. With 3, 12 and 30 the size tag gets 32, wraps the coloured 3, and "/12"
// follows the closing tag.
std::string UIChapterListPanel::FinishText(int reached, int all, int fontSize) {
    const std::string count = ExtStr::ChangeColor(std::to_string(reached), std::string_view(FINISH_COLOR));
    std::string sized = ReplaceAll(SIZE_FORMAT, "{0}", std::to_string(fontSize + 2));
    sized = ReplaceAll(sized, "{1}", count);
    return sized + "/" + std::to_string(all);
}

void UIChapterListPanel::OnUnlockInfo(std::shared_ptr<JChapterUnlockInfo> info) {
    mCurrUnlockInfo = std::move(info);
    if (mTvFinish)
        mTvFinish->SetText(FinishText(mCurrUnlockInfo->uendnum, mCurrUnlockInfo->endnum,
                                      static_cast<int>(mTvFinish->FontSize())));
    ShowChapterList(mCurrUnlockInfo->openchapters, mCurrUnlockInfo->storeinfo);
}

void UIChapterListPanel::ShowChapterList(const std::vector<std::shared_ptr<JChapterInfo>>& openchapters,
                                         const std::shared_ptr<JShowinfo>& storeinfo) {
    const JReadDataMaps* maps = GlobalGameData::MapsReadData();
    const auto& entries = maps ? maps->chapterstruct : std::vector<std::shared_ptr<JChapterStructMap>>{};
    JLog::I("获取解锁章节成功：" + std::to_string(openchapters.size()) + ",本地章节：" +
                std::to_string(entries.size()),
            TAG);
    if (!maps || !Content) return;
    const auto& structs = maps->ChapterStructContainer();
    // This has to run before the cards are built, because the light test below and OnItemClick
    // both read ChapterInfo. An entry without it counts as not opened. Ids that the structure does
    // not know are passed over.
    for (const auto& opened : openchapters) {
        if (!opened) continue;
        if (auto entry = structs.TryGetData(opened->chapterid)) entry->ChapterInfo = opened;
    }
    // 0 stands for no saved position; the lit > 0 test below then leaves the cards unlit.
    const int lit = storeinfo ? storeinfo->RootChapterID() : 0;
    int skipped = 0;
    Eng::Ref<UIChapterListPanel> self(this);
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        if (!entry || entry->lineid != Api::LINEID) {
            ++skipped;
            continue;
        }
        auto made = Eng::TemplateLibrary::Instance().Instantiate(ITEM_TEMPLATE, Content);
        if (!made.ok()) {
            JLog::E(made.error(), TAG);
            return;
        }
        Eng::Node* cardNode = made.value();
        cardNode->Transform().SetLocalScale({1, 1, 1});
        auto* card = cardNode->AddComponent<ItemChapter>();
        // The card's index counts only entries of this line, so skipped ones leave no gap in the
        // path: if entry 1 of 0, 1, 2 belongs to another line, entry 2 becomes card 2 - 1 = 1.
        card->SetData(entry, static_cast<int>(i) - skipped, GrayMaterial());
        mItems.push_back(card);

        if (entry->cover.empty()) {
            JLog::E(entry->title + "章节封面为空:" + entry->cover, TAG);
        } else if (mLoader) {
            Eng::Ref<ItemChapter> cardRef(card);
            mLoader->AddTexture(entry->cover,
                                [cardRef](const std::string&, std::shared_ptr<Eng::Texture> tex) {
                                    if (ItemChapter* c = cardRef.Get()) c->ShowCover(std::move(tex));
                                });
        }
        // The listener holds the entry weakly and so does not keep the structure data alive; a tap
        // after either the entry or the panel has gone does nothing.
        std::weak_ptr<JChapterStructMap> weak = entry;
        ExtUtils::AddListenerWithCD(card->mBtnThis, [self, weak] {
            auto e = weak.lock();
            if (UIChapterListPanel* p = self.Get(); p && e) p->OnItemClick(e);
        });
        if (i + 1 < entries.size()) {
            if (card->mIvLight)
                card->mIvLight->SetActive(lit > 0 && entry->ChapterInfo &&
                                          entry->ChapterInfo->chapterid == lit);
        } else if (card->mIvDirect) {
            card->mIvDirect->SetActive(false);
        }
    }
    // Starts the loading once the loop has registered the covers; each card receives its own
    // through the callback given to AddTexture.
    if (mLoader) mLoader->LoadAsync(nullptr);
}

void UIChapterListPanel::OnItemClick(std::shared_ptr<JChapterStructMap> info) {
    if (!info->ChapterInfo) {
        ShowToast(NOT_OPEN);
        return;
    }
    if (PanelChapterPoint* point = GetChapterPoint())
        point->ShowChapterPointList(info, mCurrUnlockInfo ? mCurrUnlockInfo->storeinfo : nullptr);
}

PanelChapterPoint* UIChapterListPanel::GetChapterPoint() {
    // The flowchart element is made at the first tap on an opened chapter and reused afterwards,
    // so Bind runs once. If the template fails, mPoint stays null and the next tap tries again.
    if (mPoint) return mPoint;
    auto made = Eng::TemplateLibrary::Instance().Instantiate(PanelChapterPoint::TEMPLATE, node());
    if (!made.ok()) {
        JLog::E(made.error(), TAG);
        return nullptr;
    }
    mPoint = made.value()->AddComponent<PanelChapterPoint>();
    mPoint->Bind();
    return mPoint;
}

void UIChapterListPanel::OnClose() {
    // With the loader gone, an unlock answer that still reaches the closed panel skips the cover
    // requests, since ShowChapterList tests mLoader.
    if (mLoader) mLoader->Release();
    mLoader.reset();
    UIIOCPanel::OnClose();
}

}  // namespace Qel
