// UIDownResPanel: the download list, progress texts, MD5 check, unpack request, the
// configuration update and the failure popups.
#include "src/update/UIDownResPanel.h"

#include <atomic>
#include <filesystem>
#include <mutex>

#include "engine/core/ThreadPool.h"
#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Slider.h"
#include "src/core/EventRes.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/GlobalPath.h"
#include "src/core/JLog.h"
#include "src/core/MsgCenter.h"
#include "src/core/QelUtils.h"
#include "src/core/shell/ShellUI.h"
#include "src/update/FileUtilHelper.h"
#include "src/update/MsgUnZip.h"

namespace fs = std::filesystem;

namespace Qel {

namespace {

// One MD5 job shared with its worker: the digest is written once, then `done` is set.
struct Md5Job {
    // The store and load of this flag are sequentially consistent, so the plain string written
    // before the store is visible to whoever has seen true. That is why digest needs no lock;
    // setting the flag first would turn its read into a data race.
    std::atomic<bool> done{false};
    std::string digest;  // read only after done
};

}  // namespace

// Falls back to a default record, so the rest of the class can dereference mPanelData without a
// check. Messages are registered before a request goes out, so an answer finds the panel
// listening. The download path continues in StartAfterWait, while the other path sends its unpack
// request from here and skips the MD5 check.
void UIDownResPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    mPanelData = std::dynamic_pointer_cast<UIDownResPanelData>(data);
    if (!mPanelData) mPanelData = std::make_shared<UIDownResPanelData>();
    TvTip = node()->Find<Eng::Text>("TvTip");
    SlProgress = node()->Find<Eng::Slider>("SlProgress");
    RegisterMsg({EventUI::UIDownloadProgress, EventUI::UIDownloadDone, EventUI::UIDownloadFail,
                 EventUI::UIUnZipProgress, EventUI::UIUnZipResAssetDone, EventUI::UIUnZipResAssetError,
                 EventUI::UIUnZipResError, EventUI::UIUnZipResDone});
    // Either widget may be absent from the node tree, so both are tested at each use; the work
    // itself does not depend on them.
    if (TvTip) TvTip->SetText("正在准备更新资源...");
    if (SlProgress) SlProgress->SetValueWithoutNotify(0);

    if (mPanelData->Type == UIDownResPanelData::TYPE_DOWNLOAD) {
        BuildDownloadList();
        // A null ResInfo gives an empty file list here, matching the empty list that
        // BuildDownloadList leaves.
        const DatFileList files = mPanelData->ResInfo ? mPanelData->ResInfo->files : DatFileList{};
        Routines().Start(StartAfterWait(mDownData, files));
        return;
    }
    // The archive packed with the application, named by the language folder.
    MsgUnZip unzip(EventRes::UnZipFromAsset);
    const std::string name = "CS";
    // The name and ".zip" are appended without a separator: for "CS" the result is the assets path
    // followed directly by "CS.zip", so that path has to bring its own ending slash.
    unzip.ToNamePath(name, GlobalPath::GetAssetsPath(false) + name + ".zip");
    unzip.DelOriZip = false;
    unzip.ExtObj = mPanelData->ConfigInfo;
    // The progress id is the same as for downloaded archives, but the done and error ids are
    // separate. OnUnZipDone uses the difference to close at once here, without counting archives
    // or touching the configuration.
    unzip.ProgressInfoID = EventUI::UIUnZipProgress;
    unzip.BackDoneID = EventUI::UIUnZipResAssetDone;
    unzip.ErrorID = EventUI::UIUnZipResAssetError;
    MsgCenter::Instance().SendMsg(unzip);
}

// Clears the list before looking at ResInfo, so a null manifest leaves an empty list and not the
// entries of an earlier call. The entries are the manifest's own objects, shared and not copied.
void UIDownResPanel::BuildDownloadList() {
    mDownData.clear();
    const auto& info = mPanelData->ResInfo;
    if (!info) return;
    struct Kind {
        std::shared_ptr<JResChildInfo> item;
        const char* log;
        const char* showName;
    };
    for (const Kind& k :
         {Kind{info->res, "需要更新资源包:", "资源包"}, Kind{info->dat, "需要更新数据包：", "数据包"},
          Kind{info->hdd, "需要更新热更包：", "修复包"}}) {
        if (!k.item) continue;
        JLog::I(k.log + k.item->resname, Name);
        // This writes through the shared pointer, so the display name also appears in the record
        // that ResInfo holds.
        k.item->ShowName = k.showName;
        mDownData.push_back(k.item);
    }
}

// Both lists are taken by value because the coroutine outlives its caller's scope: OnInit's local
// file list is gone long before the wait ends, and a reference to it would dangle.
Eng::Routine UIDownResPanel::StartAfterWait(DownList downData, DatFileList datFiles) {
    co_await Eng::Wait(WAIT_BEFORE_DOWNLOAD);
    SendDownload(downData, datFiles);
}

// Serves the first attempt as well as both retry buttons. The ids are the same each time, so a
// retry comes back through ProcessMsg and is hashed again like the first pass. The lists travel
// with the message, and the later steps work from the lists they are handed, not from mDownData.
void UIDownResPanel::SendDownload(const DownList& downData, const DatFileList& datFiles) {
    MsgDownload msg;
    msg.DownData = downData;
    msg.DatFiles = datFiles;
    msg.ProgressInfoID = EventUI::UIDownloadProgress;
    msg.BackDoneID = EventUI::UIDownloadDone;
    msg.ErrorID = EventUI::UIDownloadFail;
    MsgCenter::Instance().SendMsg(msg);
}

// Each branch that needs more than the id casts the message first, so a message of another class
// under a known id is ignored instead of being misread.
void UIDownResPanel::ProcessMsg(int eventId, MsgBase& msg) {
    switch (eventId) {
        case EventUI::UIDownloadProgress:
        case EventUI::UIUnZipProgress:
            if (auto* p = dynamic_cast<MsgDownProgress*>(&msg)) {
                const char* verb = eventId == EventUI::UIDownloadProgress ? "正在更新" : "正在解压";
                // Position counts from zero and is shown from one: Position 0 with Total 3 ends
                // the text in "1/3".
                if (TvTip)
                    TvTip->SetText(verb + p->TipText + " " + std::to_string(p->Position + 1) + "/" +
                                   std::to_string(p->Total));
                if (SlProgress) SlProgress->SetValueWithoutNotify(p->Progress);
            }
            return;
        case EventUI::UIDownloadDone:
            if (auto* d = dynamic_cast<MsgDownDone*>(&msg)) OnDownloadDone(*d);
            return;
        case EventUI::UIDownloadFail:
            if (auto* d = dynamic_cast<MsgDownDone*>(&msg)) {
                // The retry button is pressed after this handler has returned, when the message
                // may no longer exist, so the click action needs copies of its own.
                const DownList downData = d->DownData;
                const DatFileList datFiles = d->DatFiles;
                ShowPopup([&](UIPopupCommonData& p) {
                    p.ClickEmptyCanHide = false;
                    p.Content = "下载发生错误，错误信息：" + d->ErrorMsg + "。是否重试？";
                    p.ActionBtnLeftClick = [] { QelUtils::ExitApp(); };
                    // The popup may outlast this panel. The reference yields null once the panel
                    // is gone, and the click then does nothing.
                    p.ActionBtnRightClick = [self = Eng::Ref<UIDownResPanel>(this), downData, datFiles] {
                        if (UIDownResPanel* s = self.Get()) s->SendDownload(downData, datFiles);
                    };
                });
            }
            return;
        case EventUI::UIUnZipResDone:
        case EventUI::UIUnZipResAssetDone:
            OnUnZipDone(eventId, msg);
            return;
        case EventUI::UIUnZipResError:
        case EventUI::UIUnZipResAssetError:
            if (auto* d = dynamic_cast<MsgUnZipDone*>(&msg)) ShowUnZipError(d->ErrorMsg);
            return;
        default:
            return;
    }
}

// Returns as soon as the routine has started, since hashing takes a number of frames. The lists
// are copied into the coroutine's parameters and so do not depend on the message staying alive.
void UIDownResPanel::OnDownloadDone(const MsgDownDone& done) {
    JLog::I(std::string(Name) + "收到下载完毕回调," + std::to_string(done.DownData.size()), Name);
    Routines().Start(CheckMd5(done.DownData, done.DatFiles));
}

// Goes through the archives in list order and submits the next job only after the previous digest
// has matched. The first mismatch ends the routine; an empty list falls through to the unpack
// request.
Eng::Routine UIDownResPanel::CheckMd5(DownList downData, DatFileList datFiles) {
    for (const auto& info : downData) {
        const std::string path = info->SavePath();
        auto job = std::make_shared<Md5Job>();
        // The job owns its result through the shared pointer and has its own copy of the path. It
        // can therefore finish after the routine or the panel is gone without touching either.
        Eng::ThreadPool::Instance().Submit([job, path] {
            job->digest = FileUtilHelper::GetFileMd5(path);
            job->done = true;
        });
        // The routine polls the flag from frame to frame instead of blocking on the worker, so the
        // screen keeps running while a large archive is hashed.
        Eng::Until hashed([job] { return job->done.load(); });
        co_await hashed;
        // Exact text: an upper-case digest is not the same digest.
        if (job->digest == info->filehash) continue;

        JLog::I("md5校验失败：" + path + "\n" + info->filehash + "-" + job->digest, Name);
        // Archives that had already matched are deleted too, because a retry requests the whole
        // list again. If the second of three fails, all three go, and the third was never hashed.
        // The error code overload keeps a missing file or a failed delete from throwing inside the
        // routine.
        for (const auto& d : downData) {
            std::error_code ec;
            fs::remove(d->SavePath(), ec);
        }
        ShowPopup([&](UIPopupCommonData& p) {
            p.ClickEmptyCanHide = false;
            p.Content = "资源文件完整性校验失败，是否重新下载？";
            p.ActionBtnLeftClick = [] { QelUtils::ExitApp(); };
            // The coroutine's own lists are destroyed after co_return, so the click action takes
            // copies of them.
            p.ActionBtnRightClick = [self = Eng::Ref<UIDownResPanel>(this), downData, datFiles] {
                if (UIDownResPanel* s = self.Get()) s->SendDownload(downData, datFiles);
            };
        });
        co_return;
    }
    JLog::I("md5检查正常，开始解压更新的资源" +
                (datFiles.empty() ? std::string() : std::to_string(datFiles.size())),
            Name);
    MsgUnZip unzip(EventRes::UnZipFromSDCard);
    unzip.ToNamePath(downData, datFiles);
    unzip.ProgressInfoID = EventUI::UIUnZipProgress;
    unzip.BackDoneID = EventUI::UIUnZipResDone;
    unzip.ErrorID = EventUI::UIUnZipResError;
    // The lists come back in the answer for OnUnZipDone, which reads the new versions from them.
    // Its any_cast matches only this exact type, so both places must change together.
    unzip.ExtObj = UnZipExtObj{downData, datFiles};
    MsgCenter::Instance().SendMsg(unzip);
}

// For downloaded archives the order matters: wait for the last one, build the new configuration,
// write it, make it current, and only then ask for another check and close.
void UIDownResPanel::OnUnZipDone(int eventId, MsgBase& msg) {
    auto* done = dynamic_cast<MsgUnZipDone*>(&msg);
    if (!done) return;
    if (eventId == EventUI::UIUnZipResAssetDone) {
        // The platform start-up installs the configuration that came back in ExtObj.
        Close();
        return;
    }
    JLog::I("解压返回：" + std::to_string(done->Position) + "," + std::to_string(done->Toast), Name);
    // Position is zero-based, so of three archives those at 0 and 1 return here and the one at 2
    // goes on, because 2 + 1 equals Toast.
    if (done->Position + 1 != done->Toast) return;
    // The pointer form of any_cast gives null for an empty or different object instead of
    // throwing.
    const auto* ext = std::any_cast<UnZipExtObj>(&done->ExtObj);
    if (!ext) return;

    // A copy: the configuration in force changes only once "config.json" is written.
    auto current = GlobalGameData::PConfigInfo();
    auto config = std::make_shared<JPackConfigInfo>(current ? *current : JPackConfigInfo{});
    // Only the kinds present in this pass are overwritten. After a pass with just an Hdd archive,
    // ResVersion and DatVersion keep the values copied from the current configuration.
    for (const auto& d : ext->DownData) {
        switch (d->ptype) {
            case eResPType::Res:
                config->ResVersion = d->resversion;
                break;
            case eResPType::Dat:
                config->DatVersion = d->resversion;
                break;
            case eResPType::Hdd:
                config->HddVersion = d->resversion;
                break;
            default:
                break;
        }
    }
    // Null entries are skipped, and if two entries share a type the later file name wins.
    for (const auto& f : ext->DatFiles) {
        if (!f) continue;
        if (f->type == eResType::BaseDat) {
            JLog::I("保存基础数据包名字：" + f->filename, Name);
            config->BaseDat = f->filename;
        } else if (f->type == eResType::ReadDat) {
            JLog::I("保存阅读数据包名字：" + f->filename, Name);
            config->ReadDat = f->filename;
        }
    }
    if (auto st = GlobalGameData::WriteConfig(*config); !st) {
        // The old "config.json" is untouched: the next start fetches the same packages.
        ShowUnZipError(st.error());
        return;
    }
    // Must come before the message below: UISplashPanel::CheckUpdate reads its versions from
    // GlobalGameData, and with the old record in place it would report the old ones again.
    GlobalGameData::SetPConfigInfo(config);
    MsgCenter::Instance().SendMsg(EventUI::CheckUpdateAgain);
    Close();
}

// Also used when writing the configuration fails, so the text can carry a file error as well as an
// unpacking error.
void UIDownResPanel::ShowUnZipError(const std::string& error) {
    ShowPopup([&](UIPopupCommonData& p) {
        p.Content = "解压资源包失败，错误信息：" + error + "，请退出重试";
        // Its only button quits: a tap outside must not leave the player on a dead screen.
        p.ClickEmptyCanHide = false;
        p.ShowBtnLeft = false;
        p.ActionBtnRightClick = [] { QelUtils::ExitApp(); };
    });
}

}  // namespace Qel
