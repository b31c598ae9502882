// DownloadManager: the download pass, the resumable download of one file, the unpack
// pass and the extraction on a worker thread.
#include "src/update/DownloadManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/ThreadPool.h"
#include "engine/io/Files.h"
#include "engine/io/Http.h"
#include "engine/io/ZipReader.h"
#include "qel_build_settings.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalPath.h"
#include "src/core/JLog.h"
#include "src/core/ManagerID.h"
#include "src/core/MsgCenter.h"

namespace fs = std::filesystem;

namespace Qel {

namespace {
constexpr const char* TAG = "DownloadManager";
}  // namespace

// [SECTION] Creation and dispatch

DownloadManager& DownloadManager::Instance() {
    // Never destroyed: its routines may still be stopped from destructors at exit.
    static DownloadManager* instance = new DownloadManager();
    return *instance;
}

DownloadManager::DownloadManager() = default;

void DownloadManager::InstallFactory() {
    MsgCenter::Instance().RegisterManagerFactory(ManagerID::Download, [] { Instance().RegisterEvents(); });
}

void DownloadManager::RegisterEvents() {
    // Registering twice is harmless: the message centre keeps one entry per receiver.
    MsgCenter::Instance().RegisterMsg(
        this, std::vector<int>{EventRes::StartDownload, EventRes::UnZipFromAsset, EventRes::UnZipFromSDCard});
}

void DownloadManager::ProcessMsg(int eventId, MsgBase& msg) {
    switch (eventId) {
        case EventRes::StartDownload:
            if (auto* m = dynamic_cast<MsgDownload*>(&msg)) {
                // The pass outlives the send: it keeps its own copy of the request.
                auto copy = std::make_shared<MsgDownload>(*m);
                mRoutines.Start(DownloadPass(std::move(copy)));
                return;
            }
            break;
        case EventRes::UnZipFromAsset:
        case EventRes::UnZipFromSDCard:
            if (auto* m = dynamic_cast<MsgUnZip*>(&msg)) {
                mRoutines.Start(UnZipPass(std::make_shared<MsgUnZip>(*m)));
                return;
            }
            break;
        default:
            return;
    }
    JLog::E("message " + std::to_string(eventId) + " does not carry its request", TAG);
}

std::string DownloadManager::RewriteUrl(const std::string& url, const std::string& oldWord,
                                        const std::string& newWord) {
    if (oldWord.empty() || url.find(oldWord) == std::string::npos) return url;
    std::string out;
    size_t from = 0;
    for (size_t at; (at = url.find(oldWord, from)) != std::string::npos; from = at + oldWord.size())
        out.append(url, from, at - from).append(newWord);
    out.append(url, from, std::string::npos);
    return out;
}

// [SECTION] Download pass

// Ends a file's transfer when the pass holding it is stopped (its routine frame destroyed).
struct DownloadManager::CancelOnStop {
    std::shared_ptr<FileJob> job;
    ~CancelOnStop();
};

Eng::Routine DownloadManager::ProgressReporter(std::shared_ptr<MsgDownProgress> message) {
    mDownloadError = false;
    mDownloadProgress = 0;
    for (;;) {
        co_await Eng::NextFrame();
        message->Progress = mDownloadProgress;
        MsgCenter::Instance().SendMsg(*message);
        if (mDownloadProgress >= 1 || mDownloadError) co_return;
    }
}

Eng::Routine DownloadManager::DownloadPass(std::shared_ptr<MsgDownload> request) {
    const int n = static_cast<int>(request->DownData.size());
    auto progress = std::make_shared<MsgDownProgress>(request->ProgressInfoID);
    progress->Total = n;
    auto sendError = [request](const std::string& error) {
        MsgDownDone done(request->ErrorID);
        done.DownData = request->DownData;
        done.DatFiles = request->DatFiles;
        done.ErrorMsg = error;
        MsgCenter::Instance().SendMsg(done);
    };
    for (int i = 0; i < n; ++i) {
        const std::shared_ptr<JResChildInfo> info = request->DownData[i];
        const std::string savePath = info ? info->SavePath() : "";
        if (savePath.empty()) {
            // A record without a usable resname (one that would leave the files cache).
            const std::string error = "archive name leaves the files cache: " + (info ? info->resname : "");
            mDownloadError = true;
            JLog::E("下载文件报错:\n" + error + "，url:" + (info ? info->url : ""), TAG);
            sendError(error);
            JLog::E("下载文件不完整或者下载出错了", TAG);
            co_return;
        }
        std::error_code ec;
        if (fs::exists(savePath, ec)) {
            JLog::I("文件已经存在，跳过下载", TAG);
            continue;
        }
        JLog::I("开始下载第" + std::to_string(i) + "个文件" + info->resname, TAG);
        progress->Position = i;
        const Eng::RoutineHandle reporter = mRoutines.Start(ProgressReporter(progress));
        info->url =
            RewriteUrl(info->url, BuildSettings::DOWNLOAD_DOMAIN_OLD, BuildSettings::DOWNLOAD_DOMAIN_NEW);

        auto ended = std::make_shared<bool>(false);
        const std::string url = info->url;
        CancelOnStop guard{DownloadFile(
            url, info->SaveTempPath(), savePath, info->filesize, [this](float p) { mDownloadProgress = p; },
            [this, url, sendError](const std::string& error) {
                mDownloadError = true;
                JLog::E("下载文件报错:\n" + error + "，url:" + url, TAG);
                sendError(error);
            },
            [ended] { *ended = true; })};
        Eng::Until transferEnded([ended] { return *ended; });
        co_await transferEnded;

        mRoutines.Stop(reporter);
        progress->Progress = mDownloadProgress;
        MsgCenter::Instance().SendMsg(*progress);
        co_await Eng::Wait(WAIT_AFTER_FILE);
        if (mDownloadError) {
            JLog::E("下载文件不完整或者下载出错了", TAG);
            co_return;
        }
    }
    JLog::I(std::string("下载完毕，发送下载完毕信号:") + EventUI::NameOf(request->BackDoneID), TAG);
    MsgDownDone done(request->BackDoneID);
    done.DownData = request->DownData;
    done.DatFiles = request->DatFiles;
    MsgCenter::Instance().SendMsg(done);
}

// [SECTION] One file

// One file's download. The transfer and the appends run on a worker with a private HTTP
// client, so that neither the socket reads nor the disk writes of a large archive ever
// hold the main thread; the main thread sees the length grow once per frame (a progress
// report through the main-thread queue) and finishes the job there.
struct DownloadManager::FileJob {
    // Set on the main thread before the worker starts, then read-only.
    std::string url, tempPath, finalPath;            // where from, where the bytes go, where they end up
    int64_t expected = 0;                            // the archive's size
    std::function<void(float)> onProgress;           // progress fraction (main thread)
    std::function<void(const std::string&)> onFail;  // failure text (main thread)
    std::function<void()> onEnd;                     // last, either way (main thread)
    // Shared with the worker.
    std::atomic<int64_t> length{0};         // bytes in the temporary file
    std::atomic<bool> cancel{false};        // the pass was stopped: drop the transfer
    std::atomic<bool> reportQueued{false};  // a progress report waits in the main-thread queue
    // Main thread only.
    float reported = 0;     // last progress handed out
    bool finished = false;  // onEnd ran

    void Report(float p) {
        if (p <= reported) return;
        reported = p;
        if (onProgress) onProgress(p);
    }
    void Fail(const std::string& error) {
        finished = true;
        if (onFail) onFail(error);
        if (onEnd) onEnd();
    }
    void Complete() {
        std::error_code ec;
        fs::rename(tempPath, finalPath, ec);
        if (ec) {
            Fail("cannot move " + tempPath + " to " + finalPath + ": " + ec.message());
            return;
        }
        finished = true;
        if (onProgress) onProgress(1.0f);
        if (onEnd) onEnd();
    }
    // On the worker: the whole transfer, appending to `fd` and posting `report` to the
    // main thread whenever the length grew and no report is waiting. Returns "" for
    // success, else the error text; `status` gets the HTTP status.
    std::string Transfer(int fd, int& status, const std::function<void()>& report);
};

DownloadManager::CancelOnStop::~CancelOnStop() {
    if (job) job->cancel = true;
}

std::string DownloadManager::FileJob::Transfer(int fd, int& status, const std::function<void()>& report) {
    Eng::HttpClient client;  // this worker's own; the game's client stays on the main thread
    std::string error;
    bool done = false;
    Eng::HttpRequest req;
    req.url = url;
    req.rangeFrom = length.load();
    req.timeoutSeconds = 0;
    req.stallSeconds = STALL_SECONDS;
    req.streamSuccessOnly = true;
    uint64_t id = 0;
    req.onData = [&](std::string_view chunk) {
        // Appended as it arrives: the archive is never held in memory, and whatever
        // reached the file is kept for the next attempt.
        if (!Eng::WriteAll(fd, chunk)) {
            error = "cannot write " + tempPath + ": " + std::strerror(errno);
            done = true;
            client.Cancel(id);
            return;
        }
        length += static_cast<int64_t>(chunk.size());
        if (!reportQueued.exchange(true)) Eng::MainThreadQueue::Post(report);
    };
    req.onDone = [&](Eng::HttpResponse& res) {
        status = res.status;
        if (!res.ok()) error = res.ErrorText();
        done = true;
    };
    id = client.Send(std::move(req));
    while (!done) {
        if (cancel) {
            client.CancelAll();
            return "cancelled";
        }
        // Short slices: WaitAny buffers what arrives, Poll writes it out, so the bytes
        // held in memory stay at a few milliseconds' worth and the disk keeps pace.
        client.WaitAny(0.002);
        client.Poll();
    }
    return error;
}

std::shared_ptr<DownloadManager::FileJob> DownloadManager::DownloadFile(
    const std::string& url, const std::string& tempPath, const std::string& finalPath, int64_t expectedSize,
    std::function<void(float)> onProgress, std::function<void(const std::string&)> onFail,
    std::function<void()> onEnd) {
    auto job = std::make_shared<FileJob>();
    job->url = url;
    job->expected = expectedSize;
    job->tempPath = tempPath;
    job->finalPath = finalPath;
    job->onProgress = std::move(onProgress);
    job->onFail = std::move(onFail);
    job->onEnd = std::move(onEnd);

    if (auto st = Eng::EnsureDir(fs::path(tempPath).parent_path()); !st) {
        job->Fail(st.error());
        return job;
    }
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        job->Fail("cannot open " + tempPath + ": " + std::strerror(errno));
        return job;
    }
    const off_t end = ::lseek(fd, 0, SEEK_END);
    job->length = end > 0 ? static_cast<int64_t>(end) : 0;
    if (job->length >= expectedSize) {
        ::close(fd);
        job->Complete();
        return job;
    }

    // The worker reports growth through the main-thread queue (one report waiting at a
    // time, so at most one per frame) and hands the outcome back the same way. What it
    // posts holds the job weakly: a stopped pass drops the job and sets `cancel`.
    std::weak_ptr<FileJob> weak = job;
    auto report = [weak] {
        auto j = weak.lock();
        if (!j) return;
        j->reportQueued = false;
        if (j->finished || j->expected <= 0) return;
        j->Report(
            static_cast<float>(static_cast<double>(j->length.load()) / static_cast<double>(j->expected)));
    };
    Eng::ThreadPool::Instance().Submit([job, fd, report]() mutable {
        int status = 0;
        const std::string error = job->Transfer(fd, status, report);
        ::close(fd);
        std::weak_ptr<FileJob> w = job;
        job.reset();  // the main thread may drop it now
        Eng::MainThreadQueue::Post([w, error, status] {
            auto j = w.lock();
            if (!j || j->finished) return;
            if (error.empty()) {
                j->Complete();
                return;
            }
            // 416: the partial file is no prefix of what the server has; the next attempt
            // starts from the beginning instead of failing the same way forever.
            if (status == 416) {
                std::error_code ec;
                fs::remove(j->tempPath, ec);
            }
            j->Fail(error);
        });
    });
    return job;
}

// [SECTION] Unpack pass

Eng::Routine DownloadManager::UnZipPass(std::shared_ptr<MsgUnZip> request) {
    const int m = static_cast<int>(request->ZipPath.size());
    auto progress = std::make_shared<MsgUnZipProgress>(request->ProgressInfoID);
    progress->Total = m;
    auto done = std::make_shared<MsgUnZipDone>(request->BackDoneID);
    done->Toast = m;
    done->ExtObj = request->ExtObj;
    for (int i = 0; i < m; ++i) {
        JLog::I("开始解压第" + std::to_string(i) + "个", TAG);
        progress->Position = i;
        progress->TipText = i < static_cast<int>(request->ZipName.size()) ? request->ZipName[i] : "";
        done->Position = i;
        auto failed = std::make_shared<bool>(false);
        std::function<void()> onDone = [done, i] {
            JLog::I("解压完成第" + std::to_string(i) + "个", TAG);
            MsgCenter::Instance().SendMsg(*done);
        };
        std::function<void(float)> onProgress = [progress](float p) {
            progress->Progress = p;
            MsgCenter::Instance().SendMsg(*progress);
        };
        std::function<void(const std::string&)> onError = [request, failed, i](const std::string& error) {
            *failed = true;
            MsgUnZipDone err(request->ErrorID);
            err.Toast = static_cast<int>(request->ZipPath.size());
            err.ExtObj = request->ExtObj;
            err.ErrorMsg = error;
            err.Position = i;
            MsgCenter::Instance().SendMsg(err);
        };
        // Made before it is awaited: no temporaries live across the suspension.
        Eng::Routine one = UnZipOne(request->ZipPath[i], request->UnZipPath, std::move(onDone),
                                    std::move(onProgress), std::move(onError), request->DelOriZip);
        co_await one;
        if (*failed) co_return;
    }
}

namespace {

// What the extraction worker shares with the main thread.
struct Extraction {
    std::mutex mutex;                 // guards error
    std::atomic<float> fraction{0};   // 0..1; 1 once every entry is written
    std::string error;                // "" until the extraction fails
    std::atomic<bool> cancel{false};  // set when the pass is stopped
    std::string Error() {
        std::lock_guard lock(mutex);
        return error;
    }
};

// Cancels the worker when the routine frame holding it is destroyed.
struct CancelOnExit {
    std::shared_ptr<Extraction> state;
    ~CancelOnExit() { state->cancel = true; }
};

}  // namespace

Eng::Routine DownloadManager::UnZipOne(std::string zipPath, std::string targetDir,
                                       std::function<void()> onDone, std::function<void(float)> onProgress,
                                       std::function<void(const std::string&)> onError, bool deleteZip,
                                       float pollSeconds) {
    std::error_code ec;
    if (!fs::is_directory(targetDir, ec)) {
        JLog::E("解压目标不存在:" + targetDir, TAG);
        onError("解压目标目录: " + targetDir + " 不存在!");
        co_return;
    }
    if (targetDir.back() != fs::path::preferred_separator) targetDir += fs::path::preferred_separator;

    // The archive is read from its file, not into memory first: a 200 MB archive would
    // otherwise be held whole besides what is written out.
    const std::string pre = GlobalPath::FILE_REQUEST_PRE;
    if (zipPath.compare(0, pre.size(), pre) == 0) zipPath.erase(0, pre.size());
    auto opened = Eng::ZipReader::Open(zipPath);
    if (!opened) {
        JLog::E("获取文件失败: " + opened.error(), TAG);
        onError("获取文件失败: " + opened.error());
        co_return;
    }
    JLog::I("Android获取文件成功", TAG);

    auto state = std::make_shared<Extraction>();
    CancelOnExit guard{state};
    auto reader = std::make_shared<Eng::ZipReader>(std::move(opened.value()));
    Eng::ThreadPool::Instance().Submit([state, reader, targetDir] {
        auto st = reader->ExtractAll(
            targetDir, [&state = *state](float f) { state.fraction = std::min(f, 0.999f); }, &state->cancel);
        if (!st) {
            std::lock_guard lock(state->mutex);
            state->error = st.error();
            return;
        }
        JLog::I("正常解压完毕,手动执行1", TAG);
        state->fraction = 1.0f;
    });

    co_await Eng::NextFrame();
    for (;;) {
        const float fraction = state->fraction.load();
        if (onProgress) onProgress(fraction);
        if (fraction >= 1.0f) {
            if (onDone) onDone();
            if (deleteZip) {
                fs::remove(zipPath, ec);
                if (ec) JLog::E("删除文件失败:" + ec.message(), TAG);
            }
            co_return;
        }
        const std::string error = state->Error();
        if (!error.empty()) {
            if (onError) onError(error);
            co_return;
        }
        if (pollSeconds > 0)
            co_await Eng::Wait(pollSeconds);
        else
            co_await Eng::NextFrame();
    }
}

}  // namespace Qel
