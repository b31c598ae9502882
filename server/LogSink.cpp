// Batched log writing of qel-server.
#include "server/LogSink.h"

#include <cerrno>

#include <unistd.h>

namespace Qel::Server {
namespace {

constexpr size_t WRITE_AT_BYTES = 64 * 1024;

}  // namespace

BufferedLogSink::BufferedLogSink(int fd, std::chrono::milliseconds interval) : mFd(fd), mInterval(interval) {
    mPending.reserve(WRITE_AT_BYTES * 2);
    mFlusher = std::thread([this] { FlushLoop(); });
}

BufferedLogSink::~BufferedLogSink() {
    {
        std::lock_guard lock(mStopMutex);
        mStopping = true;
    }
    mStopSignal.notify_all();
    mFlusher.join();
    std::lock_guard lock(mutex_);
    flush_();
}

void BufferedLogSink::sink_it_(const spdlog::details::log_msg& msg) {
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    mPending.append(formatted.data(), formatted.size());
    if (mPending.size() >= WRITE_AT_BYTES || msg.level >= spdlog::level::warn) {
        // The flusher writes it now, so lines stay in order on the descriptor.
        mUrgent.store(true);
        mStopSignal.notify_one();
    }
}

void BufferedLogSink::flush_() {
    WriteOut(mPending);
}

void BufferedLogSink::WriteOut(std::string& text) {
    std::lock_guard lock(mWriteMutex);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(mFd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // a closed or full stream: the lines are dropped, the server goes on
        done += static_cast<size_t>(n);
    }
    text.clear();
}

void BufferedLogSink::FlushLoop() {
    std::string batch;
    batch.reserve(WRITE_AT_BYTES * 2);
    std::unique_lock stop(mStopMutex);
    while (!mStopping) {
        mStopSignal.wait_for(stop, mInterval, [this] { return mStopping || mUrgent.load(); });
        mUrgent.store(false);
        {
            // Take the lines and write them without holding up the threads that log.
            std::lock_guard lock(mutex_);
            batch.swap(mPending);
        }
        WriteOut(batch);
    }
}

}  // namespace Qel::Server
