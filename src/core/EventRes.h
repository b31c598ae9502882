// EventRes: the ids of the download manager's range (30000-30004).
#pragma once

namespace Qel {

struct EventRes {
    static constexpr int Began = 30000;            // the download manager's id
    static constexpr int StartDownload = 30001;    // MsgDownload: start a download
    static constexpr int UnZipFromAsset = 30002;   // MsgUnZip: unpack the package packed with the application
    static constexpr int UnZipFromSDCard = 30003;  // MsgUnZip: unpack a downloaded package
    static constexpr int Ended = 30004;            // last id of the range
};

}  // namespace Qel
