// Qel::Server::BufferedLogSink: the request log of qel-server without a wake-up per line.
// Lines are formatted into a buffer on the thread that logs them and written to a file
// descriptor in batches: by a flusher thread at least every 100 ms, at once when the buffer
// passes 64 KiB or a line is a warning or worse (the flusher is woken), and at flush and destruction
// (spdlog's shutdown at exit), so no line is lost when the process stops on a signal. Still one line per
// request.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <spdlog/sinks/base_sink.h>

namespace Qel::Server {

class BufferedLogSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit BufferedLogSink(int fd, std::chrono::milliseconds interval = std::chrono::milliseconds(100));
    ~BufferedLogSink() override;

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    void FlushLoop();
    void WriteOut(std::string& text);  // writes `text` whole (retrying short writes) and clears it

    int mFd;                              // where lines go
    std::chrono::milliseconds mInterval;  // longest a line waits
    std::string mPending;                 // formatted lines not yet written (under the sink's mutex)
    std::mutex mWriteMutex;               // keeps batches in order on the descriptor
    std::mutex mStopMutex;                // guards mStopping
    std::condition_variable mStopSignal;  // wakes the flusher to stop
    bool mStopping = false;               // the sink is closing
    std::atomic<bool> mUrgent{false};     // lines wait that should not
    std::thread mFlusher;                 // runs FlushLoop
};

}  // namespace Qel::Server
