// PanoramaGameRoot, the props' side: what each prop type does when clicked, placing and
// moving props, the finish rules that chain props, the archive, combining props from the
// toolbar, and the toolbar itself.
//
// Index:
//   [SECTION] Per-type behaviour
//   [SECTION] Placing, moving, finishing
//   [SECTION] Combining
//   [SECTION] Toolbar
#include <algorithm>

#include "engine/core/tween/Tween.h"
#include "engine/media/Audio.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/panels/UIPanel.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "src/core/GlobalGameData.h"
#include "src/core/JLog.h"
#include "src/core/QelUtils.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIChessPanelData.h"
#include "src/core/panels/UIClearPanelData.h"
#include "src/core/panels/UIJigsawPanelData.h"
#include "src/core/panels/UIPassPanelData.h"
#include "src/core/panels/UIPropPanelData.h"
#include "src/core/shell/ShellUI.h"
#include "src/data/JPanoramaInfo.h"
#include "src/data/JPanoramaPropInfo.h"
#include "src/data/RecordJson.h"
#include "src/explore/panorama/ItemPanoramaProp.h"
#include "src/explore/panorama/PanoramaGameRoot.h"
#include "src/res/framework/BuiltinRes.h"
#include "src/res/framework/Res.h"
#include "src/res/framework/ResLoader.h"
#include "src/res/media/QelAudio.h"
#include "src/res/media/QelAudioUtils.h"

namespace Qel {

namespace {

// Runs what a prop does once it is clicked: DoPropType branches on the type, and a branch either
// acts at once or opens a panel whose callback returns here. Results chain through shared steps:
// CheckFinishAddProp shows and removes follow-up props, while PassFinish either leaves or goes on
// to reading and the toolbar. mToolbarListProp holds the toolbar's props; mCurrChooseProp is
// rebuilt from the chosen toolbar items and read by merges and locks through GetChooseToolIds.
// Callbacks hold the root by Eng::Ref and check it before use, because they may run after it is
// gone.
constexpr const char* TAG = "PanoramaGameRoot";
const std::string MERGE_SUC_SOUND = "Sound/mergePropSuc";

std::string Id(const PropPtr& p) {
    return std::to_string(p->proid);
}

// The number, not a name, goes to the log, so a type value with no enumerator can still be
// reported.
std::string TypeName(ePanoramaPropType t) {
    return std::to_string(static_cast<int>(t));
}

}  // namespace

// [SECTION] Per-type behaviour

void PanoramaGameRoot::DoPropType(const PropPtr& prop) {
    const JPanoramaPropExt& ext = prop->Ext();
    Eng::Ref<PanoramaGameRoot> self(this);
    switch (prop->type) {
        case ePanoramaPropType::Normal:
            JLog::I("普通道具，单纯装饰" + Id(prop), TAG);
            break;
        case ePanoramaPropType::ClickTip:
            ShowToast(ext.tip, ShowTipTime);
            // Leaving is optional for a tip: a leave value of 0 shows only the toast, and 1 or
            // more also leaves.
            if (static_cast<int>(prop->leave) >= 1) Leave(prop);
            break;
        case ePanoramaPropType::Collect:
            JLog::I("收集道具到档案，点击了：" + Id(prop), TAG);
            // Collecting is allowed only while no archived prop has this proid. A second click on
            // a prop that stayed in the scene still opens the panel, but without a new collect
            // request.
            OpenPropPanel(prop, !std::any_of(mFileListProp.begin(), mFileListProp.end(),
                                             [&](const PropPtr& p) { return p->proid == prop->proid; }));
            ShowRead(ext.chapterid);
            break;
        case ePanoramaPropType::RunScale:
            JLog::I("走路模拟放大，点击了：" + Id(prop), TAG);
            OnRunScale(prop, nullptr, false);
            break;
        case ePanoramaPropType::ClickPlace:
            JLog::I("放置道具，点击了：" + Id(prop), TAG);
            PushProp(prop);
            break;
        case ePanoramaPropType::MergeProp: {
            const std::vector<int> chooseToolIds = GetChooseToolIds();
            JLog::I(
                "合并道具，点击了：" + Id(prop) + ",选择道具数量：" + std::to_string(chooseToolIds.size()),
                TAG);
            // With nothing chosen the click only shows the prop's own picture, chapter and tip. No
            // merge is tried, so no failure tip appears either.
            if (chooseToolIds.empty()) {
                ShowDetailAndRead(prop);
                ShowToast(ext.tip, ShowTipTime);
                break;
            }
            // The record's own toproid wins over the one in its extra data: 20 and 30 give 20,
            // while 0 and 30 give 30.
            const int targetId = prop->toproid >= 1 ? prop->toproid : ext.toproid;
            // MergeProp calls this back only on success, so a failed try leaves the toolbar items
            // where they are. The ids are captured as a copy because RemoveToolbarProp shrinks
            // mCurrChooseProp while they are still being walked.
            MergeProp(chooseToolIds, targetId, prop->proid,
                      [self, prop, chooseToolIds](const PropPtr& target) {
                          auto* p = self.Get();
                          if (!p) return;
                          if (prop->Ext().mergeUnDel != 1) p->RemoveToolbarProp(chooseToolIds);
                          // The follow-up props and the toolbar reward come from the clicked scene
                          // prop, while the reading step below belongs to the merged result.
                          p->CheckFinishAddProp(prop);
                          p->AddProp2Toolbar(prop->Ext().toToolProid);
                          // A chess result is skipped here because its reading step runs from
                          // PassFinish, once its own panel reports that it is done.
                          if (target->type != ePanoramaPropType::Chess) p->CheckFinishShowRead(target);
                      });
            break;
        }
        case ePanoramaPropType::ClickMove:
            JLog::I("移动道具，点击了：" + Id(prop), TAG);
            ShowToast(ext.tip, ShowTipTime);
            MoveProp(prop);
            break;
        case ePanoramaPropType::Lock: {
            JLog::I("离开，点击了：" + Id(prop), TAG);
            const std::vector<int> chosen = GetChooseToolIds();
            // A needproid of 0 or less needs no key. With needproid 7, choosing {3, 7} passes,
            // choosing {3} gets the wrong-item toast and choosing nothing gets the missing-item
            // toast.
            if (ext.needproid > 0 && std::find(chosen.begin(), chosen.end(), ext.needproid) == chosen.end()) {
                ShowToast(chosen.empty() ? "好像缺少了一个物品来开门~" : "该物品好像不能开门~",
                          TOAST_SECONDS);
                std::string ids;
                for (int id : chosen) ids += (ids.empty() ? "" : ",") + std::to_string(id);
                JLog::I("当前选中的工具栏道具没有包含：" + std::to_string(ext.needproid) + ", 当前是:" + ids,
                        TAG);
                break;
            }
            // Records are shared: the lock asks for the leave checks from now on.
            if (ext.needproid > 0) prop->leave = ePanoramaPropLeaveType::RequestLeave;
            Leave(prop);
            break;
        }
        case ePanoramaPropType::AddProp:
            JLog::I("添加道具，点击了：" + Id(prop), TAG);
            if (ext.toproid > 0) {
                ShowProp(FindPropInfoById(ext.toproid), true);
                StartLoad();
            } else {
                ShowToast("需要添加的道具id为空", TOAST_SECONDS);
            }
            break;
        case ePanoramaPropType::ReplaceProp:
            JLog::I("替换道具：" + Id(prop), TAG);
            ShowToast(ext.tip, ShowTipTime);
            // The old prop goes first, then PushProp places the one named by toproid. The finish
            // rules run last, so they act on the scene after the swap.
            RemoveSceneProp(prop->proid);
            PushProp(prop);
            CheckFinishAddProp(prop);
            break;
        case ePanoramaPropType::StopBgm:
            JLog::I("停止bgm，点击了：" + Id(prop), TAG);
            QelAudioUtils::Instance().StopMusic();
            break;
        case ePanoramaPropType::ShowChapter:
            JLog::I("显示全景阅读：" + std::to_string(ext.chapterid), TAG);
            ShowRead(ext.chapterid);
            break;
        case ePanoramaPropType::Chess:
        case ePanoramaPropType::Jigsaw:
        case ePanoramaPropType::Clear:
        case ePanoramaPropType::Password:
            OpenPuzzle(prop);
            break;
        case ePanoramaPropType::ChangeScene:
            JLog::I("切换全景:" + std::to_string(ext.sceneid), TAG);
            SwitchPanorama(ext.sceneid);
            break;
        case ePanoramaPropType::PictureAndRead:
            ShowDetailAndRead(prop);
            break;
        case ePanoramaPropType::PlayVideo:
            JLog::I("播放视频", TAG);
            break;
        default:
            JLog::E("未识别的全景类型：" + TypeName(prop->type), TAG);
            break;
    }
}

// The puzzle panels live in other folders; they are opened by their registered names with
// the data records of src/core/panels, and each calls ActionDone by its own rule (the
// jigsaw when solved or skipped, the clear puzzle when closed sharp, the chess pictures
// when closed, the code lock on the right code). The follow-up runs every time it is called.
void PanoramaGameRoot::OpenPuzzle(const PropPtr& prop) {
    const JPanoramaPropExt& ext = prop->Ext();
    Eng::Ref<PanoramaGameRoot> self(this);
    std::shared_ptr<Eng::UIPanelData> data;
    std::string_view name;
    switch (prop->type) {
        case ePanoramaPropType::Chess: {
            auto d = std::make_shared<UIChessPanelData>();
            d->PicSounds = ext.picsounds;
            d->ActionDone = [self, prop] {
                // PassFinish comes first and may end in Leave, which is why the root is looked up
                // again before the follow-up props are handled.
                if (auto* root = self.Get()) root->PassFinish(prop);
                // Leaving (finishLeave) may have taken the root away.
                if (auto* root = self.Get()) root->CheckFinishAddProp(prop);
            };
            name = UIChessPanelData::PanelName;
            data = d;
            break;
        }
        case ePanoramaPropType::Jigsaw: {
            auto d = std::make_shared<UIJigsawPanelData>();
            d->PicSounds = ext.picsounds;
            d->ActionDone = [self, prop] {
                if (auto* root = self.Get()) root->PassFinish(prop);
            };
            name = UIJigsawPanelData::PanelName;
            data = d;
            break;
        }
        case ePanoramaPropType::Clear: {
            auto d = std::make_shared<UIClearPanelData>();
            d->PicUrl = prop->showimg;
            d->ActionDone = [self, prop] {
                if (auto* root = self.Get()) root->PassFinish(prop);
            };
            name = UIClearPanelData::PanelName;
            data = d;
            break;
        }
        case ePanoramaPropType::Password: {
            auto d = std::make_shared<UIPassPanelData>();
            d->Password = ext.pass;
            d->PasswordTip = ext.passtip;
            d->ActionDone = [self, prop] {
                auto* root = self.Get();
                if (!root) return;
                // The prop is removed unless passUnDel is exactly 1, so an unset value counts as
                // removal.
                if (prop->Ext().passUnDel != 1) root->RemoveSceneProp(prop->proid);
                QelAudio::Instance().PlayResSound(QelAudio::PasswordRight);
                // The follow-up props are handled before PassFinish because PassFinish can leave
                // the scene. After it, this callback no longer touches the root.
                root->CheckFinishAddProp(prop);
                root->PassFinish(prop);
            };
            name = UIPassPanelData::PanelName;
            data = d;
            break;
        }
        default:
            return;
    }
    if (!UIManager::Open(name, data))
        JLog::E("谜题面板打开失败：" + std::string(name) + "，道具：" + Id(prop), TAG);
}

// [SECTION] Placing, moving, finishing

void PanoramaGameRoot::PushProp(const PropPtr& propInfo) {
    // The target id is read only from the extra data here, not from the record's own toproid that
    // a merge prefers. The id is checked before the lookup, so an unset one gives the player a
    // toast, while an unknown one is only logged.
    const int id = propInfo->Ext().toproid;
    if (id <= 0) {
        ShowToast("放置道具信息为空", TOAST_SECONDS);
        return;
    }
    JGameDataMaps* maps = GlobalGameData::MapsData();
    // The maps pointer can be null, and that case ends in the same logged error as an id that is
    // not in the container.
    PropPtr target = maps ? maps->PropContainer().TryGetData(id) : nullptr;
    if (!target) {
        JLog::E("添加的道具为空,道具id:" + std::to_string(id), TAG);
        return;
    }
    JLog::I("添加道具" + RecordJson::ToJson(*target), TAG);
    ShowProp(target, true);
    StartLoad();
}

void PanoramaGameRoot::MoveProp(const PropPtr& propInfo) {
    const JPanoramaPropExt& ext = propInfo->Ext();
    if (!propInfo->extdata || ext.toposition.empty()) {
        JLog::E("移动目标位置为空，移动失败", TAG);
        return;
    }
    Eng::Node* obj = FindSceneObjByPropID(propInfo->proid);
    // A prop with no object in the scene has nothing to move, so the call ends quietly.
    if (!obj) return;
    const auto& p = ext.toposition;
    // Positions are stored in picture pixels and divided by PixelPerUnit: {250, -100, 0} becomes
    // (2.5, -1, 0). A list that does not have exactly three values gives the origin.
    const Eng::Vec3 to = p.size() == 3
                             ? Eng::Vec3{p[0] / PixelPerUnit, p[1] / PixelPerUnit, p[2] / PixelPerUnit}
                             : Eng::Vec3{0, 0, 0};
    // The tween runs for MOVE_SECONDS, during which the object may be destroyed, so both functions
    // test the reference before touching it.
    Eng::Ref<Eng::Node> ref(obj);
    Eng::Tween::To([ref] { return ref ? ref->Transform().LocalPosition() : Eng::Vec3{}; },
                   [ref](Eng::Vec3 v) {
                       if (ref) ref->Transform().SetLocalPosition(v);
                   },
                   to, MOVE_SECONDS);
}

// Applies the two finish ids of a prop independently: one prop can be added, one removed, or both.
// The addition comes first, and an id of 0 or less means there is nothing to do.
void PanoramaGameRoot::CheckFinishAddProp(const PropPtr& propInfo) {
    const JPanoramaPropExt& ext = propInfo->Ext();
    if (ext.finishAddPropId > 0) {
        ShowProp(FindPropInfoById(ext.finishAddPropId), true);
        StartLoad();
    }
    if (ext.finishRemovePropId > 0) RemoveSceneProp(ext.finishRemovePropId);
}

// Ends a solved puzzle in one of two ways. With finishLeave at 1 it leaves and returns, so neither
// the reading step nor the toolbar reward runs; otherwise both get their turn.
void PanoramaGameRoot::PassFinish(const PropPtr& propInfo) {
    if (propInfo->Ext().finishLeave == 1) {
        // This writes to the shared record, so the new leave type stays on the prop after this
        // call and is already in place when Leave receives it.
        propInfo->leave = ePanoramaPropLeaveType::ImmediateLeave;
        Leave(propInfo);
        return;
    }
    CheckFinishShowRead(propInfo);
    AddProp2Toolbar(propInfo->Ext().toToolProid);
}

void PanoramaGameRoot::CheckFinishShowRead(const PropPtr& propInfo) {
    if (propInfo->Ext().finishShowRead == 1) ShowDetailAndRead(propInfo);
}

// Shows the picture panel only when the prop has a picture, but hands the chapter id to ShowRead
// in either case. Merge clicks with nothing chosen, picture props and finished puzzles all come
// through here.
void PanoramaGameRoot::ShowDetailAndRead(const PropPtr& propInfo) {
    if (!propInfo->showimg.empty()) {
        // Only a prop with a positive toFileProid may be archived from this panel; for others it
        // is opened just to look at.
        OpenPropPanel(propInfo, propInfo->Ext().toFileProid > 0);
        // Behind the other panels, so a chapter shown over the scene covers it until 3022.
        if (Eng::UIPanel* panel = UIManager::GetPanel(UIPropPanelData::PanelName))
            panel->node()->SetAsFirstSibling();
    }
    JLog::I("显示大图详情和全景阅读,图：" + propInfo->showimg + "，章节id：" +
                std::to_string(propInfo->Ext().chapterid),
            TAG);
    ShowRead(propInfo->Ext().chapterid);
}

void PanoramaGameRoot::OpenPropPanel(const PropPtr& propInfo, bool canCollect) {
    auto data = std::make_shared<UIPropPanelData>();
    data->propInfo = propInfo;
    data->CanCollect = canCollect;
    Eng::Ref<PanoramaGameRoot> self(this);
    // The panel calls this after the server has accepted the collect request, which can be long
    // after opening. The root is therefore checked again at that moment.
    data->CollectAction = [self](const PropPtr& p) {
        if (auto* root = self.Get()) root->CollectFileSuc(p);
    };
    UIManager::Open(UIPropPanelData::PanelName, data);
}

// Records a collected prop locally. The proid check keeps mFileListProp free of duplicates, but
// the removal and the finish rules still run for a prop that is already listed.
void PanoramaGameRoot::CollectFileSuc(const PropPtr& propInfo) {
    if (!propInfo) return;
    if (!std::any_of(mFileListProp.begin(), mFileListProp.end(),
                     [&](const PropPtr& p) { return p->proid == propInfo->proid; }))
        mFileListProp.push_back(propInfo);
    // Only a toFileUnDel of exactly 1 leaves the archived prop in the scene.
    if (propInfo->Ext().toFileUnDel != 1) RemoveSceneProp(propInfo->proid);
    CheckFinishAddProp(propInfo);
}

// [SECTION] Combining

void PanoramaGameRoot::MergeProp(const std::vector<int>& fromProids, int toPropid, int scenePropid,
                                 const std::function<void(const PropPtr&)>& doneAction) {
    PropPtr target = FindPropInfoById(toPropid);
    if (!target) {
        ShowToast("合并失败，道具不存在", TOAST_SECONDS);
        return;
    }
    // The tip belongs to the wanted result, not to the clicked prop. When it is empty, a wrong
    // combination is only logged and the player sees no toast.
    const std::string& failTip = target->Ext().mergeFailTip;
    // The recipe counts the clicked scene prop as well as the chosen ones, hence the plus one. A
    // recipe {11, 12, 13} with scene prop 11 and choices {12, 13} fits, since 3 equals 2 + 1;
    // choosing only 12 fails here.
    if (target->fromproids.size() != fromProids.size() + 1) {
        JLog::I("合并失败：选中的道具数据和需要的道具数量不对", TAG);
        if (!failTip.empty()) ShowToast(failTip, ShowTipTime);
        return;
    }
    // Each recipe id must be the scene prop or one of the choices, in any order. With recipe {11,
    // 12, 13}, scene prop 11 and choices {12, 14}, the count fits but 13 is not found, so the
    // merge fails.
    for (int id : target->fromproids) {
        if (id == scenePropid || std::find(fromProids.begin(), fromProids.end(), id) != fromProids.end())
            continue;
        JLog::I("合并失败：选中的道具数据和需要的道具 对不上,选中的道具不存在" + std::to_string(id), TAG);
        if (!failTip.empty()) ShowToast(failTip, ShowTipTime);
        return;
    }
    JLog::I("合并成功：" + std::to_string(toPropid), TAG);
    PlatMergePropSucSound();
    // Everything has been checked by now, so the scene starts to change only for a valid merge. A
    // positive mergeUnDelS on the result keeps the clicked prop in place.
    if (target->Ext().mergeUnDelS <= 0) RemoveSceneProp(scenePropid);
    ShowProp(target, true);
    StartLoad();
    if (doneAction) doneAction(target);
}

void PanoramaGameRoot::PlatMergePropSucSound() {
    // The clip is loaded on the first merge and then kept. If there is no loader or the load
    // fails, the merge goes on without sound and the next one tries again.
    if (!mMergeSucSound && loader)
        if (auto res = loader->LoadSync(MERGE_SUC_SOUND)) mMergeSucSound = res->AssetAs<Eng::AudioClip>();
    if (mMergeSucSound) Eng::Audio::PlaySound(mMergeSucSound);
}

// [SECTION] Toolbar

std::vector<int> PanoramaGameRoot::GetChooseToolIds() const {
    std::vector<int> ids;
    for (const PropPtr& p : mCurrChooseProp) ids.push_back(p->proid);
    return ids;
}

// Callers pass toToolProid unchecked; 0 or less means the prop gives no toolbar reward.
void PanoramaGameRoot::AddProp2Toolbar(int propId) {
    if (propId > 0) AddToolbarList(FindPropInfoById(propId), true);
}

void PanoramaGameRoot::CheckCollectToToolBar(const PropPtr& propInfo) {
    if (propInfo->istool == 1) AddToolbarList(propInfo, true);
}

void PanoramaGameRoot::AddToolbarList(const PropPtr& propInfo, bool showToast) {
    // This undoes the hiding done by the list form of RemoveToolbarProp when the last item goes.
    if (mPanelToolbar && !mPanelToolbar->ActiveSelf()) mPanelToolbar->SetActive(true);
    if (!propInfo) return;
    // One entry per proid is the toolbar's rule, and RemoveToolbarProp relies on it by stopping at
    // the first match.
    if (std::any_of(mToolbarListProp.begin(), mToolbarListProp.end(),
                    [&](const PropPtr& p) { return p->proid == propInfo->proid; })) {
        JLog::W("已经包含该道具了，收集失败", TAG);
        return;
    }
    mToolbarListProp.push_back(propInfo);
    if (ContentList) {
        auto made = Eng::TemplateLibrary::Instance().Instantiate(ItemTemplate, ContentList);
        if (made.ok()) {
            if (auto* item = made.value()->GetComponentInChildren<ItemPanoramaProp>(true)) {
                item->ShowData(propInfo, loader);
                Eng::Ref<PanoramaGameRoot> self(this);
                item->SetChooseAction([self](bool) {
                    if (auto* p = self.Get()) p->UpdateChooseTool();
                });
            }
        } else {
            JLog::E("工具栏道具模板加载失败：" + made.error(), TAG);
        }
    }
    // A prop that has moved to the toolbar must no longer stand in the scene, or it could be
    // clicked and collected again.
    RemoveSceneProp(propInfo->proid);
    if (showToast) {
        const std::string title = propInfo->title;
        // Waiting one frame lets a prop panel opened by the same click appear first, in which case
        // the toast is dropped. The title is copied so that the delayed call needs neither the
        // root nor the record.
        QelUtils::DelayOneFrame(this, [title] {
            if (!UIManager::IsOpen(UIPropPanelData::PanelName))
                ShowToast("已收集 <b>" + title + " </b>到工具栏", ShowTipTime);
        });
    }
}

// Rebuilds the choice from the toolbar items whenever one is toggled, so mCurrChooseProp follows
// toolbar order rather than click order.
void PanoramaGameRoot::UpdateChooseTool() {
    mCurrChooseProp.clear();
    if (!ContentList) return;
    for (Eng::Node* c : ContentList->Children()) {
        // A destroyed item can still be among the children for a while, and counting it would
        // offer a used-up prop for the next merge.
        if (c->IsDestroyPending()) continue;
        auto* item = c->GetComponent<ItemPanoramaProp>();
        if (item && item->IsChosen() && item->mPropInfo) mCurrChooseProp.push_back(item->mPropInfo);
    }
}

void PanoramaGameRoot::RemoveToolbarProp(const std::vector<int>& propIDList) {
    for (int id : propIDList) RemoveToolbarProp(id);
    // Only this form hides an empty toolbar panel; removing a single id through the other overload
    // leaves the panel's visibility alone.
    if (mToolbarListProp.empty() && mPanelToolbar) mPanelToolbar->SetActive(false);
}

void PanoramaGameRoot::RemoveToolbarProp(int propID) {
    if (!ContentList) return;
    for (Eng::Node* c : ContentList->Children()) {
        if (c->IsDestroyPending()) continue;
        auto* item = c->GetComponent<ItemPanoramaProp>();
        if (!item || !item->mPropInfo || item->mPropInfo->proid != propID) continue;
        JLog::I("移除工具栏道具；" + std::to_string(propID), TAG);
        c->Destroy();
        // Both lists must lose the prop together with its item. If it stayed in mCurrChooseProp, a
        // later lock or merge would still count it as chosen.
        auto drop = [propID](std::vector<PropPtr>& list) {
            std::erase_if(list, [propID](const PropPtr& p) { return p->proid == propID; });
        };
        drop(mToolbarListProp);
        drop(mCurrChooseProp);
        return;
    }
}

}  // namespace Qel
