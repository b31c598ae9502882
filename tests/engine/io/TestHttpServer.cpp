// The test HTTP server: plain POSIX sockets, just enough HTTP/1.1 for the client's tests.
#include "tests/engine/io/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace Eng::Test {

namespace {

// Accepts connections on a loopback port and gives each one a thread that reads one request,
// records it, answers it and ends. AcceptLoop starts these threads, Serve parses the bytes into a
// Seen, and Answer picks the reply by path, trying the built-in routes before the registered
// content. Tests change content and read the record from their own thread, so mMutex guards what
// both sides touch, while the stop and ignore-ranges flags are atomic. Shutdown wakes the waiting
// threads first and then joins the accept thread before the connection threads.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Text made up only of blanks gives an empty string. Header lines are split at the colon, so this
// removes the space after it.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// send may take only part of the data, so the loop moves on by what was accepted until nothing is
// left. MSG_NOSIGNAL turns a connection closed by the client into an error return; without it
// SIGPIPE would end the whole test process.
bool SendAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool SendAll(int fd, const std::string& s) {
    return SendAll(fd, s.data(), s.size());
}

// Returns the first value with this name, as it stands, without percent-decoding. For
// "/stall?ms=250&x" and "ms" the first pair is "ms=250" and the result is "250". A name without
// "=" gives an empty string, the same as a missing one.
std::string QueryValue(const std::string& target, const std::string& name) {
    size_t q = target.find('?');
    if (q == std::string::npos) return {};
    std::string query = target.substr(q + 1);
    size_t pos = 0;
    while (pos <= query.size()) {
        size_t amp = query.find('&', pos);
        if (amp == std::string::npos) amp = query.size();
        std::string pair = query.substr(pos, amp - pos);
        size_t eq = pair.find('=');
        if (pair.substr(0, eq) == name) return eq == std::string::npos ? "" : pair.substr(eq + 1);
        // After the last pair this is one past the end of the query, which ends the loop.
        pos = amp + 1;
    }
    return {};
}

// `length` is what the client is promised, not what is sent. The routes that stall or cut a body
// rely on announcing more than has gone out. The extra lines must come without a line break.
std::string Head(int status, const std::string& reason, const std::vector<std::string>& extra,
                 size_t length) {
    std::string h = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    for (const auto& line : extra) h += line + "\r\n";
    h += "Content-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
    return h;
}

}  // namespace

std::string TestHttpServer::Seen::Header(const std::string& name) const {
    for (const auto& [k, v] : headers) {
        if (Lower(k) == Lower(name)) return v;
    }
    return {};
}

TestHttpServer::TestHttpServer() {
    mListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The destructor does not run when a constructor throws, so the failure paths have to leave no
    // open socket behind. That is why the one below closes it by hand.
    if (mListenFd < 0) throw std::runtime_error("socket failed");
    int one = 1;
    ::setsockopt(mListenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, so servers in parallel test runs don't collide.
    // The chosen number is read back with getsockname after bind.
    addr.sin_port = 0;
    if (::bind(mListenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(mListenFd, 64) != 0) {
        ::close(mListenFd);
        throw std::runtime_error("bind/listen failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(mListenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    mPort = ntohs(addr.sin_port);
    // The thread starts last, when the socket is listening and mPort is known. A client may
    // connect as soon as the constructor returns.
    mAcceptThread = std::thread([this] { AcceptLoop(); });
}

// The order matters. The flag is set first so that the woken threads see it, then the listening
// socket is shut down to get the accept thread out of accept4. That thread is joined before the
// connections are collected, so no new one can be added afterwards.
TestHttpServer::~TestHttpServer() {
    mStopping = true;
    {
        // A "/held" thread checks its condition under this mutex. Taking it here means the thread
        // has either seen mStopping or is already waiting, so the wake-up can't fall in between
        // and be lost.
        std::lock_guard lock(mMutex);
        mHeldCv.notify_all();
    }
    ::shutdown(mListenFd, SHUT_RDWR);
    if (mAcceptThread.joinable()) mAcceptThread.join();
    ::close(mListenFd);
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mMutex);
        // The threads are moved out and joined without the lock, because a connection thread may
        // itself need mMutex before it can finish.
        connections.swap(mConnections);
    }
    for (auto& t : connections) t.join();
}

std::string TestHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(mPort) + path;
}

void TestHttpServer::ReleaseHeld() {
    std::lock_guard lock(mMutex);
    // The flag stays set, so a "/held" request that arrives later doesn't wait at all.
    mHeldReleased = true;
    mHeldCv.notify_all();
}

void TestHttpServer::SetContent(const std::string& path, std::string body) {
    std::lock_guard lock(mMutex);
    mContent[path] = std::move(body);
}

// Returns a copy, so the caller can go through it while further requests are still being recorded.
std::vector<TestHttpServer::Seen> TestHttpServer::Requests() const {
    std::lock_guard lock(mMutex);
    return mSeen;
}

int TestHttpServer::RequestCount() const {
    std::lock_guard lock(mMutex);
    return static_cast<int>(mSeen.size());
}

void TestHttpServer::AcceptLoop() {
    while (!mStopping) {
        int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (mStopping) return;
            // An interrupted call or a client that gave up before being accepted is no reason to
            // stop serving. Other errors end the loop.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        // A client that sends nothing for five seconds makes recv fail and Serve return. This also
        // limits how long the destructor can wait for an idle connection.
        timeval tv{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // The lock is held until the new thread is in mConnections, so the list is never changed
        // by two threads at once.
        std::lock_guard lock(mMutex);
        mConnections.emplace_back([this, fd] {
            Serve(fd);
            ::close(fd);
        });
    }
}

void TestHttpServer::Serve(int fd) {
    std::string data;
    char buf[65536];
    size_t headEnd;
    // The head may arrive in several pieces, so all the data so far is searched again after each
    // one. A connection that closes or times out before the blank line is neither recorded nor
    // answered.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        data.append(buf, static_cast<size_t>(n));
    }
    Seen req;
    std::string head = data.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    size_t sp1 = requestLine.find(' ');
    size_t sp2 = requestLine.find(' ', sp1 + 1);
    req.method = requestLine.substr(0, sp1);
    // For "GET /echo?x=1 HTTP/1.1" the spaces are at 3 and 13, so the target is the 9 characters
    // from position 4.
    req.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        size_t e = head.find("\r\n", pos);
        // The head was cut off before its final blank line, so the last header has no line break
        // of its own and runs to the end.
        if (e == std::string::npos) e = head.size();
        std::string line = head.substr(pos, e - pos);
        size_t colon = line.find(':');
        if (colon != std::string::npos)
            req.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
        pos = e + 2;
    }
    // Without a Content-Length header the text is empty, atoll gives 0 and no body is waited for.
    size_t length = static_cast<size_t>(std::atoll(req.Header("Content-Length").c_str()));
    // The reads above may already have taken in part of the body, so this part is kept and only
    // the rest is received.
    req.body = data.substr(headEnd + 4);
    while (req.body.size() < length) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        req.body.append(buf, static_cast<size_t>(n));
    }
    {
        std::lock_guard lock(mMutex);
        // The request is recorded before it is answered, so a client that has its answer will find
        // the request in Requests().
        mSeen.push_back(req);
    }
    Answer(fd, req);
}

void TestHttpServer::Answer(int fd, const Seen& req) {
    std::string path = req.target.substr(0, req.target.find('?'));
    bool head = req.method == "HEAD";
    // Sleeps in steps of 5 ms and looks at mStopping in between, so a long delay doesn't hold up
    // the destructor.
    auto sleepMs = [this](long ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!mStopping && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };

    if (path == "/echo") {
        std::string h = Head(
            200, "OK", {"Content-Type: text/plain", "X-Method: " + req.method, "X-Target: " + req.target},
            req.body.size());
        SendAll(fd, h);
        if (!head) SendAll(fd, req.body);
        return;
    }
    if (path == "/slow") {
        sleepMs(std::atol(QueryValue(req.target, "ms").c_str()));
        SendAll(fd, Head(200, "OK", {}, 4) + (head ? "" : "slow"));
        return;
    }
    if (path == "/stall") {
        SendAll(fd, Head(200, "OK", {}, 20) + "0123456789");
        sleepMs(std::atol(QueryValue(req.target, "ms").c_str()));
        SendAll(fd, "abcdefghij");
        return;
    }
    if (path == "/held") {
        SendAll(fd, Head(200, "OK", {}, 20) + "0123456789");
        {
            std::unique_lock lock(mMutex);
            // The wait gives up mMutex, so ReleaseHeld and other connections can go on. mStopping
            // is part of the condition so that a test that never releases can still destroy the
            // server.
            mHeldCv.wait(lock, [this] { return mHeldReleased || mStopping; });
        }
        SendAll(fd, "abcdefghij");
        return;
    }
    if (path == "/truncated") {
        SendAll(fd, Head(200, "OK", {}, 1000) + std::string(100, 't'));
        return;
    }
    if (path.rfind("/status/", 0) == 0) {
        // "/status/" is 8 characters long, so "/status/404" gives 404 and the body "status 404".
        int status = std::atoi(path.substr(8).c_str());
        std::string body = "status " + std::to_string(status);
        SendAll(fd, Head(status, "Status", {}, body.size()) + (head ? "" : body));
        return;
    }
    if (path == "/redirect") {
        // The target is copied from the query without decoding, so it would end at the first "&".
        SendAll(fd, Head(302, "Found", {"Location: " + QueryValue(req.target, "to")}, 0));
        return;
    }

    std::string body;
    long long cut = -1;
    {
        // The body and the cut are copied under the lock, so a SetContent during a long transfer
        // doesn't disturb this answer.
        std::lock_guard lock(mMutex);
        auto it = mContent.find(path);
        if (it == mContent.end()) {
            SendAll(fd, Head(404, "Not Found", {}, 9) + (head ? "" : "not found"));
            return;
        }
        body = it->second;
        if (auto c = mCutAfter.find(path); c != mCutAfter.end()) cut = c->second;
    }
    // The body as sent: whole, or cut short before the connection closes.
    auto sendBody = [&](const std::string& part) {
        if (head) return;
        // The cut counts from the start of the part being sent, not of the whole content. With
        // 1000 bytes and a cut of 300, the first answer stops after 300, and a request for the
        // rest from 300 again gets 300 of its 700. A cut of 0 sends the head alone.
        if (cut >= 0 && static_cast<size_t>(cut) < part.size())
            SendAll(fd, part.substr(0, static_cast<size_t>(cut)));
        else
            SendAll(fd, part);
    };
    std::string range = req.Header("Range");
    if (range.rfind("bytes=", 0) == 0 && !mIgnoreRanges) {
        std::string rangeText = range.substr(6);
        size_t dash = rangeText.find('-');
        long long size = static_cast<long long>(body.size());
        long long from = 0, to = size - 1;
        if (dash == 0) {
            // "-500" asks for the last 500 bytes: with a size of 1000, `from` becomes 500 and `to`
            // stays 999. A count above the size gives the whole body, because `from` does not go
            // below 0.
            from = std::max(0LL, size - std::atoll(rangeText.c_str() + 1));
        } else {
            from = std::atoll(rangeText.substr(0, dash).c_str());
            // An open end such as "200-" keeps the last byte as `to`. For "200-299" on 250 bytes
            // `to` is lowered to 249, which gives a part of 50 bytes.
            if (dash + 1 < rangeText.size()) to = std::min(to, std::atoll(rangeText.c_str() + dash + 1));
        }
        // Empty content always ends here when a range is asked for, since even a start of 0 is not
        // below a size of 0.
        if (from >= size || from > to) {
            SendAll(fd, Head(416, "Range Not Satisfiable", {"Content-Range: bytes */" + std::to_string(size)},
                             0));
            return;
        }
        std::string part = body.substr(static_cast<size_t>(from), static_cast<size_t>(to - from + 1));
        std::string h = Head(206, "Partial Content",
                             {"Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(to) +
                              "/" + std::to_string(size)},
                             part.size());
        SendAll(fd, h);
        sendBody(part);
        return;
    }
    SendAll(fd, Head(200, "OK", {"Accept-Ranges: bytes"}, body.size()));
    sendBody(body);
}

void TestHttpServer::SetCutAfter(const std::string& path, long long bytes) {
    // Cuts are kept apart from the content, so this can be called before or after SetContent for
    // the same path.
    std::lock_guard lock(mMutex);
    if (bytes < 0)
        mCutAfter.erase(path);
    else
        mCutAfter[path] = bytes;
}

}  // namespace Eng::Test
