// The download manager's download messages: the request (MsgDownload, event 30001), the
// progress report (MsgDownProgress, also the unpacking progress) and the answer
// (MsgDownDone). Answers go out under the UI ids the request names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/core/EventRes.h"
#include "src/core/MsgBase.h"
#include "src/data/JCheckUpdate.h"

namespace Qel {

using DownList = std::vector<std::shared_ptr<JResChildInfo>>;
using DatFileList = std::vector<std::shared_ptr<JResChildFile>>;

class MsgDownload : public MsgBase {
public:
    MsgDownload() : MsgBase(EventRes::StartDownload) {}

    DownList DownData;       // the archives to fetch, in order
    DatFileList DatFiles;    // passed through untouched to the answer
    int BackDoneID = 0;      // UI id of the success answer
    int ProgressInfoID = 0;  // UI id of the progress reports
    int ErrorID = 0;         // UI id of the failure answer
};

class MsgDownProgress : public MsgBase {
public:
    explicit MsgDownProgress(int eventId) : MsgBase(eventId) {}

    float Progress = 0;   // 0..1 of the current file
    int Position = 0;     // 0-based index of the current file
    int Total = 0;        // number of files
    std::string TipText;  // label of the current file ("" while downloading)
};

class MsgDownDone : public MsgBase {
public:
    explicit MsgDownDone(int eventId) : MsgBase(eventId) {}

    DownList DownData;     // the request's whole list
    DatFileList DatFiles;  // the request's DatFiles
    std::string ErrorMsg;  // the failure's description; "" on success
};

}  // namespace Qel
