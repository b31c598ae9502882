// UIDownResPanel: the update screen. It turns the packages of an update manifest into
// installed packages: has the download manager fetch them, checks each file's MD5 on a
// worker thread (one file at a time), has the download manager unpack them into the files
// cache, and only after the last archive writes the new versions and data package names
// into "config.json" and asks the splash to check again (CheckUpdateAgain). Failures end
// in a popup: retry or quit after a download error or a digest mismatch, quit after an
// unpack error (which leaves the old configuration in force).
#pragma once

#include <memory>
#include <string>

#include "engine/core/Routine.h"
#include "src/core/UIBasePanel.h"
#include "src/core/panels/UIDownResPanelData.h"
#include "src/update/MsgDownload.h"

namespace Eng {
class Slider;
class Text;
}  // namespace Eng

namespace Qel {

class UIDownResPanel : public UIBasePanel {
public:
    static constexpr const char* Name = UIDownResPanelData::PanelName;
    static constexpr float WAIT_BEFORE_DOWNLOAD = 1.5f;  // after the list is made

    Eng::Text* TvTip = nullptr;         // the progress text
    Eng::Slider* SlProgress = nullptr;  // the progress, 0..1

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void ProcessMsg(int eventId, MsgBase& msg) override;

    // The screen's data (a default record when it was opened without one of its class).
    UIDownResPanelData& mData() { return *mPanelData; }
    // The download list built from ResInfo (res, dat, hdd; nulls skipped).
    const DownList& DownData() const { return mDownData; }

private:
    void BuildDownloadList();
    void SendDownload(const DownList& downData, const DatFileList& datFiles);
    void OnDownloadDone(const MsgDownDone& done);
    void OnUnZipDone(int eventId, MsgBase& msg);
    void ShowUnZipError(const std::string& error);
    Eng::Routine CheckMd5(DownList downData, DatFileList datFiles);
    Eng::Routine StartAfterWait(DownList downData, DatFileList datFiles);

    std::shared_ptr<UIDownResPanelData> mPanelData;  // what the splash handed over
    DownList mDownData;                              // this pass's archives
};

}  // namespace Qel
