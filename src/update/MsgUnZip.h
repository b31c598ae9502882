// The download manager's unpack messages: the request (MsgUnZip, events 30002 and 30003),
// its progress (MsgUnZipProgress) and its answers (MsgUnZipDone), and the pair the update
// screen sends along with a request (UnZipExtObj).
#pragma once

#include <any>
#include <string>
#include <vector>

#include "src/core/EventRes.h"
#include "src/update/MsgDownload.h"

namespace Qel {

// What travels with the update screen's unpack request and comes back with its answers.
struct UnZipExtObj {
    DownList DownData;     // the downloaded archives
    DatFileList DatFiles;  // which unpacked files are the new data packages
};

class MsgUnZip : public MsgBase {
public:
    explicit MsgUnZip(int eventId = EventRes::UnZipFromSDCard) : MsgBase(eventId) {}

    std::vector<std::string> ZipName;  // display names ("资源包" ...), one per archive
    std::vector<std::string> ZipPath;  // archive paths
    std::vector<eResPType> PType;      // which package kind each archive is
    int BackDoneID = 0;                // UI id of the answer after each archive
    int ProgressInfoID = 0;            // UI id of the progress reports
    int ErrorID = 0;                   // UI id of the failure answer
    std::string UnZipPath;             // target directory
    std::any ExtObj;                   // returned in every answer
    bool DelOriZip = true;             // delete each archive after unpacking it

    // Fills the request from a download list: names, kinds and SavePaths in list order,
    // the files cache as target. `fileList` is not used.
    void ToNamePath(const DownList& dataList, const DatFileList& fileList);
    // Fills the request for one archive of kind Res, unpacked into the data language
    // directory (created when missing).
    void ToNamePath(const std::string& name, const std::string& path);
};

class MsgUnZipProgress : public MsgDownProgress {
public:
    explicit MsgUnZipProgress(int eventId) : MsgDownProgress(eventId) {}
};

class MsgUnZipDone : public MsgBase {
public:
    explicit MsgUnZipDone(int eventId) : MsgBase(eventId) {}

    int Toast = 0;         // number of archives of the request
    int Position = 0;      // 0-based index of the archive concerned
    std::string ErrorMsg;  // the failure's text; "" on success
    std::any ExtObj;       // the request's ExtObj
};

}  // namespace Qel
