// A small HTTP/1.1 server on 127.0.0.1 (free port) for the HTTP client's tests and
// benchmark: serves registered bodies with byte ranges, echoes requests, answers slowly,
// stalls, truncates and redirects on request. One thread per connection; every answer
// closes its connection.
//
// Routes: any path given to SetContent (GET/HEAD, ranges); "/echo" (answers the request
// body, "X-Method" and "X-Target" headers); "/slow?ms=N" (waits before answering);
// "/stall?ms=N" (sends the headers and 10 bytes, then waits); "/held" (sends the headers
// and 10 bytes, then waits for ReleaseHeld); "/truncated" (promises 1000 bytes, sends 100
// and closes); "/status/N"; "/redirect?to=PATH" (302). Content paths can be cut short
// (SetCutAfter) or answered without ranges (SetIgnoreRanges).
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Eng::Test {

class TestHttpServer {
public:
    // One request as the server received it.
    struct Seen {
        std::string method;                                        // request method
        std::string target;                                        // path and query
        std::vector<std::pair<std::string, std::string>> headers;  // header lines in order
        std::string body;                                          // request body
        // First header with this name (ASCII case ignored); "" when absent.
        std::string Header(const std::string& name) const;
    };

    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int Port() const { return mPort; }
    // "http://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path) const;
    // Serves `body` at `path` (exact match, no query).
    void SetContent(const std::string& path, std::string body);
    // When set, Range headers are ignored and whole bodies are sent with 200.
    void SetIgnoreRanges(bool ignore) { mIgnoreRanges = ignore; }
    // Answers for content `path` announce their full length but send only the first
    // `bytes` of the body, then close the connection (a download dropped half way).
    // A negative count sends everything again.
    void SetCutAfter(const std::string& path, long long bytes);
    // Lets every "/held" answer, waiting or still to come, send the rest of its body.
    void ReleaseHeld();
    // Requests received so far, in arrival order.
    std::vector<Seen> Requests() const;
    int RequestCount() const;

private:
    void AcceptLoop();
    void Serve(int fd);
    void Answer(int fd, const Seen& request);

    int mListenFd = -1;                           // listening socket
    int mPort = 0;                                // bound port
    std::atomic<bool> mStopping{false};           // set by the destructor
    std::atomic<bool> mIgnoreRanges{false};       // serve whole bodies only
    std::thread mAcceptThread;                    // runs AcceptLoop
    mutable std::mutex mMutex;                    // guards the members below
    std::vector<std::thread> mConnections;        // one per accepted connection
    std::map<std::string, std::string> mContent;  // path -> body
    std::map<std::string, long long> mCutAfter;   // path -> body bytes sent before closing
    std::vector<Seen> mSeen;                      // received requests
    std::condition_variable mHeldCv;              // ReleaseHeld or stopping
    bool mHeldReleased = false;                   // ReleaseHeld was called
};

}  // namespace Eng::Test
