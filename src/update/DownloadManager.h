// DownloadManager: the file work of an update. It downloads the archives a MsgDownload
// names into the files cache (resuming partial files) and unpacks the archives a MsgUnZip
// names, answering under the UI ids each request carries, so it knows nothing of its
// client. Created by the message centre when the first message of its block (30000) is
// sent, it lives for the rest of the run.
//
// Threads: the passes run on the main thread in routines that advance once per frame. Two
// things run on workers of Eng::ThreadPool: a file's transfer with its appends to the
// temporary file (a private HTTP client; the length it reached is an atomic, reported to
// the main thread through the main-thread queue at most once per frame), and the
// extraction, which shares only its progress fraction and its error text (atomic and
// lock-protected). Completion is always handled on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Routine.h"
#include "src/core/IMsgReceiver.h"
#include "src/update/MsgDownload.h"
#include "src/update/MsgUnZip.h"

namespace Qel {

class DownloadManager : public IMsgReceiver {
public:
    // The manager, created on first use; creation registers 30001, 30002 and 30003.
    static DownloadManager& Instance();
    // Lets the message centre create the manager on the first message of its block.
    static void InstallFactory();

    void ProcessMsg(int eventId, MsgBase& msg) override;

    // Seconds without a byte before a download counts as failed. A large archive on a
    // slow line takes minutes, so there is no limit on the whole transfer.
    static constexpr double STALL_SECONDS = 30;
    static constexpr float WAIT_AFTER_FILE = 0.5f;  // pause after each downloaded file
    static constexpr float UNZIP_POLL = 0.1f;       // how often the extraction is looked at

    // The download URL with every occurrence of `oldWord` replaced by `newWord`; unchanged
    // when `oldWord` is empty or absent.
    static std::string RewriteUrl(const std::string& url, const std::string& oldWord,
                                  const std::string& newWord);

    // Downloads `url` into `tempPath` (resuming what is there), then moves it to `finalPath`.
    // `onProgress` gets the fraction of `expectedSize` when it grew (at most once a frame);
    // `onFail` the error text; `onEnd` runs last either way; all on the main thread. A
    // temporary file already as long as `expectedSize` is taken as complete without a
    // request. Dropping the returned job does not stop the transfer; CancelOnStop does.
    struct FileJob;
    struct CancelOnStop;
    static std::shared_ptr<FileJob> DownloadFile(const std::string& url, const std::string& tempPath,
                                                 const std::string& finalPath, int64_t expectedSize,
                                                 std::function<void(float)> onProgress,
                                                 std::function<void(const std::string&)> onFail,
                                                 std::function<void()> onEnd);

    // Unpacks one archive into `targetDir` as a routine: progress from the next frame on,
    // every `pollSeconds` (UNZIP_POLL in the game; the benchmark polls every frame); then
    // `onDone` (and the archive deleted when `deleteZip`) or `onError` with the text.
    static Eng::Routine UnZipOne(std::string zipPath, std::string targetDir, std::function<void()> onDone,
                                 std::function<void(float)> onProgress,
                                 std::function<void(const std::string&)> onError, bool deleteZip,
                                 float pollSeconds = UNZIP_POLL);

    float mDownloadProgress = 0;  // the current file's progress
    bool mDownloadError = false;  // the current file failed

    // Stops every pass (tests; the extraction in flight is cancelled).
    void StopAll() { mRoutines.StopAll(); }

private:
    DownloadManager();
    void RegisterEvents();
    Eng::Routine DownloadPass(std::shared_ptr<MsgDownload> request);
    Eng::Routine ProgressReporter(std::shared_ptr<MsgDownProgress> message);
    Eng::Routine UnZipPass(std::shared_ptr<MsgUnZip> request);

    Eng::RoutineRunner mRoutines;  // the passes
};

}  // namespace Qel
