// The Beast/Asio implementation of Qel::Server::HttpServer: an acceptor that deals new
// connections round-robin to one io_context per network thread, keep-alive sessions, and a
// worker pool for the handler.
#include <utility>  // before Asio: Boost 1.74 under C++20 needs it

#include "server/http/HttpServer.h"

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include <spdlog/spdlog.h>
#include <sys/resource.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace Qel::Server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// What the server keeps of each open connection to close the idlest one when full.
struct Connection {
    virtual ~Connection() = default;
    // Closes the connection from any thread (the close runs on the connection's own thread).
    virtual void CloseSoon() = 0;
    std::atomic<int64_t> idleSince{0};  // steady-clock ns since waiting for a request; 0 = busy
};

struct HttpServer::Impl {
    HttpServerOptions opts;                                                        // as given to Start
    std::vector<std::unique_ptr<net::io_context>> contexts;                        // one per network thread
    std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;  // keep them running
    std::vector<std::thread> threads;                                              // the network threads
    std::unique_ptr<net::thread_pool> workers;                                     // handler threads
    std::unique_ptr<net::thread_pool> slowWorkers;  // handler threads of the slow lane
    std::unique_ptr<tcp::acceptor> acceptor;        // on contexts[0]
    std::atomic<int> inFlight{0};                   // requests read and not yet answered
    std::atomic<size_t> bufferedBodies{0};          // body bytes reserved by requests being read or handled
    std::atomic<bool> stopping{false};              // Stop has begun
    size_t nextContext = 0;                         // round-robin position (acceptor thread only)
    int maxConnections = 0;                         // open connections at most
    std::atomic<int> connections{0};                // open connections
    std::mutex connectionsMutex;                    // guards `open`
    std::unordered_map<Connection*, std::weak_ptr<Connection>> open;  // every open connection
    std::unique_ptr<net::steady_timer> acceptPause;                   // backs off when out of descriptors
    std::chrono::milliseconds acceptBackoff{0};                       // current pause (acceptor thread)
    uint16_t port = 0;                                                // bound port
    bool running = false;                                             // between Start and Stop

    void Accept();
    // Closes the connection that has waited longest for a request; false when none waits.
    bool CloseIdlest();
    void Track(const std::shared_ptr<Connection>& c);
    void Untrack(Connection* c);
};

namespace {

constexpr auto READ_TIMEOUT = std::chrono::seconds(30);
// The request line with the header fields may take this many bytes, and so may the trailer
// fields of a chunked body: the parser limits only the header, but everything it has not
// consumed yet waits in the read buffer, which holds no more. (Beast would throw on a single
// field of 64 KiB.) A fuller buffer ends the connection like an over-long header.
constexpr size_t HEADER_LIMIT = 32 * 1024;
constexpr auto WRITE_TIMEOUT = std::chrono::seconds(300);
constexpr auto LINGER_TIMEOUT = std::chrono::seconds(2);

// A byte range of a file as Beast's File: the body sees only the slice, read in order.
class FileSlice {
public:
    void Open(const char* path, uint64_t first, uint64_t length, beast::error_code& ec) {
        mFile.open(path, beast::file_mode::scan, ec);
        if (!ec) mFile.seek(first, ec);
        mLength = length;
        mPos = 0;
    }
    bool is_open() const { return mFile.is_open(); }
    void close(beast::error_code& ec) { mFile.close(ec); }
    void open(const char* path, beast::file_mode mode, beast::error_code& ec) {
        mFile.open(path, mode, ec);
        mLength = ec ? 0 : mFile.size(ec);
        mPos = 0;
    }
    uint64_t size(beast::error_code& ec) const {
        ec = {};
        return mLength;
    }
    uint64_t pos(beast::error_code& ec) const {
        ec = {};
        return mPos;
    }
    void seek(uint64_t, beast::error_code& ec) { ec = net::error::operation_not_supported; }
    size_t read(void* buffer, size_t n, beast::error_code& ec) {
        n = static_cast<size_t>(std::min<uint64_t>(n, mLength - mPos));
        size_t got = n ? mFile.read(buffer, n, ec) : 0;
        mPos += got;
        return got;
    }
    size_t write(const void*, size_t, beast::error_code& ec) {
        ec = net::error::operation_not_supported;
        return 0;
    }

private:
    beast::file mFile;     // the whole file, positioned at the slice
    uint64_t mLength = 0;  // bytes of the slice
    uint64_t mPos = 0;     // bytes of the slice read
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return beast::iequals(beast::string_view(a.data(), a.size()), beast::string_view(b.data(), b.size()));
}

std::string_view View(beast::string_view s) {
    return {s.data(), s.size()};
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

int64_t SteadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class Session : public Connection, public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, HttpServer::Impl* impl) : mStream(std::move(socket)), mImpl(impl) {
        mImpl->connections.fetch_add(1);
    }
    ~Session() override {
        ReleaseBody();
        mImpl->Untrack(this);
        mImpl->connections.fetch_sub(1);
    }

    void Start() {
        beast::error_code ec;
        auto ep = mStream.socket().remote_endpoint(ec);
        if (!ec) mPeer = ep.address().to_string();
        mImpl->Track(shared_from_this());
        Read();
    }

    void CloseSoon() override {
        net::post(mStream.get_executor(), [self = shared_from_this()] { self->Close(); });
    }

private:
    void Read() {
        idleSince.store(SteadyNanos());
        mParser.emplace();
        // Bodies up to four times the limit are read to the end so that the client gets a
        // proper answer; beyond that the connection is answered and closed.
        mParser->body_limit(mImpl->opts.maxBodyBytes * 4);
        mParser->header_limit(HEADER_LIMIT);
        mStream.expires_after(READ_TIMEOUT);
        http::async_read_header(
            mStream, mBuffer, *mParser,
            [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
    }

    // The header is in: the body is read only when the bytes it may take fit in what the
    // server lets all connections buffer together.
    void OnHeader(beast::error_code ec) {
        if (ec) {
            OnRead(ec);
            return;
        }
        // Only "chunked" is a transfer coding the server reads; a body in any other would be
        // taken for the next request (behind a proxy that reads it otherwise, a smuggled one).
        std::string_view coding = View(mParser->get()[http::field::transfer_encoding]);
        if (!coding.empty() && !EqualsNoCase(Trim(coding), "chunked")) {
            Refuse(501, "transfer coding not implemented\n");
            return;
        }
        size_t most = mImpl->opts.maxBodyBytes * 4;
        size_t want = 0;
        if (auto length = mParser->content_length()) {
            want = static_cast<size_t>(std::min<uint64_t>(*length, most));
        } else if (mParser->chunked()) {
            want = most;
        }
        if (want > 0 && !Reserve(want)) {
            mBodyRefused = true;  // answered without reading the body, then closed
            OnRead({});
            return;
        }
        if (mParser->is_done()) {
            OnRead({});
            return;
        }
        // A client that waits for leave to send its body gets it now.
        if (EqualsNoCase(Trim(View(mParser->get()[http::field::expect])), "100-continue")) {
            static const std::string CONTINUE = "HTTP/1.1 100 Continue\r\n\r\n";
            net::async_write(mStream, net::buffer(CONTINUE),
                             [self = shared_from_this()](beast::error_code ec, size_t) {
                                 if (ec) {
                                     self->Close();
                                     return;
                                 }
                                 self->ReadBody();
                             });
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        http::async_read(mStream, mBuffer, *mParser,
                         [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
    }

    // Answers with `status` and closes: for requests that cannot be read on safely.
    void Refuse(int status, const char* text) {
        HttpServerResponse res;
        res.status = status;
        res.body = text;
        mImpl->inFlight.fetch_add(1);
        Write(std::move(res), false, 11);
    }

    bool Reserve(size_t bytes) {
        size_t held = mImpl->bufferedBodies.load();
        do {
            if (held + bytes > mImpl->opts.maxBufferedBodyBytes) return false;
        } while (!mImpl->bufferedBodies.compare_exchange_weak(held, held + bytes));
        mReserved = bytes;
        return true;
    }

    void ReleaseBody() {
        if (mReserved) mImpl->bufferedBodies.fetch_sub(mReserved);
        mReserved = 0;
    }

    void OnRead(beast::error_code ec) {
        idleSince.store(0);
        bool tooLarge = ec == http::error::body_limit;
        if (ec && !tooLarge) {
            // Bytes that are no HTTP get a 400; a closed or silent connection just closes.
            bool malformed = &ec.category() == &http::make_error_code(http::error::bad_method).category() &&
                             ec != http::error::end_of_stream && ec != http::error::partial_message;
            if (malformed) {
                Refuse(400, "bad request\n");
            } else {
                Close();
            }
            return;
        }
        auto& msg = mParser->get();
        HttpServerRequest req;
        req.method = std::string(msg.method_string());
        req.target = std::string(msg.target());
        size_t q = req.target.find('?');
        req.path = req.target.substr(0, q);
        if (q != std::string::npos) req.query = req.target.substr(q + 1);
        for (const auto& field : msg)
            req.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        req.peer = mPeer;
        if (mBodyRefused) {
            req.bodyRefused = true;
        } else if (tooLarge || msg.body().size() > mImpl->opts.maxBodyBytes) {
            req.bodyTooLarge = true;
            std::string().swap(msg.body());
        } else {
            req.body = std::move(msg.body());
        }
        bool keepAlive = !tooLarge && !mBodyRefused && msg.keep_alive();
        unsigned version = msg.version();
        if (mImpl->opts.asyncHandler) {
            // This connection's network thread (it runs this io_context alone).
            std::function<void(HttpServerResponse)> reply =
                [self = shared_from_this(), keepAlive, version,
                 home = std::this_thread::get_id()](HttpServerResponse res) {
                    auto executor = self->mStream.get_executor();
                    if (std::this_thread::get_id() == home) {
                        self->Write(std::move(res), keepAlive, version);  // answered on the spot
                        return;
                    }
                    net::post(executor, [self, res = std::move(res), keepAlive, version]() mutable {
                        self->Write(std::move(res), keepAlive, version);
                    });
                };
            mImpl->inFlight.fetch_add(1);
            bool taken = false;
            try {
                taken = mImpl->opts.asyncHandler(req, reply);
            } catch (...) {
                taken = false;
            }
            if (taken) return;
            mImpl->inFlight.fetch_sub(1);
        }
        const bool offload = !mImpl->opts.offload || mImpl->opts.offload(req);
        mImpl->inFlight.fetch_add(1);
        if (!offload) {
            HttpServerResponse res;
            try {
                res = mImpl->opts.handler(req);
            } catch (...) {
                res = HttpServerResponse{};
                res.status = 500;
                res.body = "internal error";
            }
            Write(std::move(res), keepAlive, version);
            return;
        }
        bool slow = mImpl->opts.slowLane && mImpl->opts.slowLane(req);
        net::post(slow ? *mImpl->slowWorkers : *mImpl->workers,
                  [self = shared_from_this(), req = std::move(req), keepAlive, version]() mutable {
                      HttpServerResponse res;
                      try {
                          res = self->mImpl->opts.handler(req);
                      } catch (...) {
                          res = HttpServerResponse{};
                          res.status = 500;
                          res.body = "internal error";
                      }
                      auto executor = self->mStream.get_executor();
                      net::post(executor, [self, res = std::move(res), keepAlive, version]() mutable {
                          self->Write(std::move(res), keepAlive, version);
                      });
                  });
    }

    template <class Body>
    void Fill(http::response<Body>& out, const HttpServerResponse& res, bool keepAlive, unsigned version) {
        out.version(version);
        out.result(static_cast<http::status>(res.status));
        out.set(http::field::server, "qel-server");
        out.set(http::field::content_type, res.contentType);
        for (const auto& [k, v] : res.headers) out.insert(k, v);
        out.keep_alive(keepAlive && !mImpl->stopping.load());
    }

    template <class Message>
    void Send(std::shared_ptr<Message> msg) {
        mStream.expires_after(WRITE_TIMEOUT);
        http::async_write(mStream, *msg, [self = shared_from_this(), msg](beast::error_code ec, size_t) {
            self->mImpl->inFlight.fetch_sub(1);
            if (ec) {
                self->Close();
                return;
            }
            if (!msg->keep_alive()) {
                self->Linger();
                return;
            }
            self->Read();
        });
    }

    // Ends the connection after an answer while the client may still be sending (a body
    // that was not read): the sending side closes and what still arrives is read and
    // dropped for a moment, so that the client reads the answer instead of a reset.
    void Linger() {
        beast::error_code ec;
        mStream.socket().shutdown(tcp::socket::shutdown_send, ec);
        if (ec || mLingered > (1 << 20)) {
            Close();
            return;
        }
        mStream.expires_after(LINGER_TIMEOUT);
        mStream.async_read_some(net::buffer(mDrain),
                                [self = shared_from_this()](beast::error_code ec, size_t n) {
                                    if (ec) {
                                        self->Close();
                                        return;
                                    }
                                    self->mLingered += n;
                                    self->Linger();
                                });
    }

    void Write(HttpServerResponse res, bool keepAlive, unsigned version) {
        ReleaseBody();
        if (!res.file.empty()) {
            WriteFile(std::move(res), keepAlive, version);
            return;
        }
        if (res.headOnly) {
            auto msg = std::make_shared<http::response<http::empty_body>>();
            Fill(*msg, res, keepAlive, version);
            msg->content_length(res.body.size());
            Send(msg);
            return;
        }
        auto msg = std::make_shared<http::response<http::string_body>>();
        Fill(*msg, res, keepAlive, version);
        msg->body() = std::move(res.body);
        msg->prepare_payload();
        Send(msg);
    }

    void WriteFile(HttpServerResponse res, bool keepAlive, unsigned version) {
        std::error_code fec;
        auto size = static_cast<int64_t>(std::filesystem::file_size(res.file, fec));
        if (fec) {
            HttpServerResponse gone;
            gone.status = 404;
            gone.body = "not found";
            Write(std::move(gone), keepAlive, version);
            return;
        }
        int64_t length = res.fileLength < 0 ? size - res.fileOffset : res.fileLength;
        if (res.headOnly) {
            auto msg = std::make_shared<http::response<http::empty_body>>();
            Fill(*msg, res, keepAlive, version);
            msg->content_length(static_cast<uint64_t>(length));
            Send(msg);
            return;
        }
        // The slice streams from disk, a buffer at a time.
        http::basic_file_body<FileSlice>::value_type body;
        FileSlice slice;
        beast::error_code ec;
        slice.Open(res.file.c_str(), static_cast<uint64_t>(res.fileOffset), static_cast<uint64_t>(length),
                   ec);
        if (!ec) body.reset(std::move(slice), ec);
        if (ec) {
            HttpServerResponse bad;
            bad.status = 500;
            bad.body = "read error";
            Write(std::move(bad), keepAlive, version);
            return;
        }
        auto msg = std::make_shared<http::response<http::basic_file_body<FileSlice>>>();
        Fill(*msg, res, keepAlive, version);
        msg->body() = std::move(body);
        msg->prepare_payload();
        Send(msg);
    }

    void Close() {
        beast::error_code ec;
        mStream.socket().shutdown(tcp::socket::shutdown_send, ec);
        mStream.socket().close(ec);
    }

    beast::tcp_stream mStream;                                       // the connection
    beast::flat_buffer mBuffer{HEADER_LIMIT};                        // read buffer, kept across requests
    std::optional<http::request_parser<http::string_body>> mParser;  // the request being read
    HttpServer::Impl* mImpl;                                         // the owning server
    std::string mPeer;                                               // remote address
    size_t mReserved = 0;             // bytes of the shared body budget this request holds
    bool mBodyRefused = false;        // the budget was full: the body is not read
    std::array<char, 4096> mDrain{};  // bytes read and dropped while lingering
    size_t mLingered = 0;             // bytes dropped so far
};

}  // namespace

void HttpServer::Impl::Track(const std::shared_ptr<Connection>& c) {
    std::lock_guard lock(connectionsMutex);
    open.emplace(c.get(), c);
}

void HttpServer::Impl::Untrack(Connection* c) {
    std::lock_guard lock(connectionsMutex);
    open.erase(c);
}

bool HttpServer::Impl::CloseIdlest() {
    std::shared_ptr<Connection> idlest;
    // Handles taken under the lock are let go after it: the last one would run the
    // connection's destructor, which takes the lock to untrack itself.
    std::vector<std::shared_ptr<Connection>> seen;
    {
        std::lock_guard lock(connectionsMutex);
        int64_t oldest = 0;
        // Only through the weak handle: a connection whose last owner let go may still be
        // in the map while its destructor runs (it untracks itself there).
        for (const auto& [c, weak] : open) {
            std::shared_ptr<Connection> alive = weak.lock();
            if (!alive) continue;
            int64_t since = alive->idleSince.load();
            if (since != 0 && (!idlest || since < oldest)) {
                idlest = alive;
                oldest = since;
            }
            seen.push_back(std::move(alive));
        }
        if (!idlest) return false;
        idlest->idleSince.store(0);  // not picked twice
    }
    idlest->CloseSoon();
    return true;
}

void HttpServer::Impl::Accept() {
    auto& target = *contexts[nextContext];
    nextContext = (nextContext + 1) % contexts.size();
    acceptor->async_accept(target, [this](beast::error_code ec, tcp::socket socket) {
        if (stopping.load()) return;
        namespace errc = boost::system::errc;
        if (ec == errc::too_many_files_open || ec == errc::too_many_files_open_in_system ||
            ec == errc::no_buffer_space || ec == errc::not_enough_memory) {
            // Out of descriptors: the waiting client stays queued while an idle connection
            // makes room; retrying at once would only spin.
            CloseIdlest();
            acceptBackoff = std::min(std::max(acceptBackoff * 2, std::chrono::milliseconds(5)),
                                     std::chrono::milliseconds(500));
            acceptPause->expires_after(acceptBackoff);
            acceptPause->async_wait([this](beast::error_code waitEc) {
                if (!waitEc && !stopping.load()) Accept();
            });
            return;
        }
        acceptBackoff = std::chrono::milliseconds(0);
        if (!ec) {
            if (connections.load() >= maxConnections && !CloseIdlest()) {
                socket.close(ec);  // full of busy connections: this one is refused
            } else {
                socket.set_option(tcp::no_delay(true), ec);
                std::make_shared<Session>(std::move(socket), this)->Start();
            }
        }
        Accept();
    });
}

HttpServer::HttpServer() : mImpl(std::make_unique<Impl>()) {}

HttpServer::~HttpServer() {
    Stop();
}

Eng::Status HttpServer::Start(HttpServerOptions options) {
    if (mImpl->running) return Eng::Fail("server already started");
    if (!options.handler) return Eng::Fail("no request handler");
    int io = options.ioThreads > 0 ? options.ioThreads : std::max(1u, std::thread::hardware_concurrency());
    int workers = options.workerThreads > 0 ? options.workerThreads : io * 2;
    mImpl->opts = std::move(options);
    mImpl->stopping = false;
    for (int i = 0; i < io; ++i) {
        mImpl->contexts.push_back(std::make_unique<net::io_context>(1));
        mImpl->guards.push_back(net::make_work_guard(*mImpl->contexts.back()));
    }
    try {
        auto address = net::ip::make_address(mImpl->opts.host);
        tcp::endpoint endpoint(address, mImpl->opts.port);
        mImpl->acceptor = std::make_unique<tcp::acceptor>(*mImpl->contexts[0]);
        mImpl->acceptor->open(endpoint.protocol());
        mImpl->acceptor->set_option(net::socket_base::reuse_address(true));
        mImpl->acceptor->bind(endpoint);
        mImpl->acceptor->listen(net::socket_base::max_listen_connections);
        mImpl->port = mImpl->acceptor->local_endpoint().port();
    } catch (const std::exception& e) {
        mImpl->acceptor.reset();
        mImpl->guards.clear();
        mImpl->contexts.clear();
        return Eng::Fail("cannot listen on " + mImpl->opts.host + ":" + std::to_string(mImpl->opts.port) +
                         ": " + e.what());
    }
    mImpl->maxConnections = mImpl->opts.maxConnections;
    if (mImpl->maxConnections <= 0) {
        rlimit files{};
        rlim_t limit = getrlimit(RLIMIT_NOFILE, &files) == 0 ? files.rlim_cur : 1024;
        limit = std::min<rlim_t>(limit, 1 << 22);
        mImpl->maxConnections = static_cast<int>(std::max<rlim_t>(8, limit > 64 ? (limit - 64) / 2 : 0));
    }
    mImpl->acceptPause = std::make_unique<net::steady_timer>(*mImpl->contexts[0]);
    mImpl->workers = std::make_unique<net::thread_pool>(workers);
    int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    mImpl->slowWorkers = std::make_unique<net::thread_pool>(
        mImpl->opts.slowLaneThreads > 0 ? mImpl->opts.slowLaneThreads : cores);
    mImpl->Accept();
    for (auto& ctx : mImpl->contexts) {
        net::io_context* c = ctx.get();
        mImpl->threads.emplace_back([c] {
            // A throw out of one connection's handler unwinds only that handler (and with it
            // the connection); the thread goes on serving the others.
            for (;;) {
                try {
                    c->run();
                    return;
                } catch (const std::exception& e) {
                    spdlog::error("network thread: a connection failed: {}", e.what());
                } catch (...) {
                    spdlog::error("network thread: a connection failed");
                }
            }
        });
    }
    mImpl->running = true;
    return {};
}

void HttpServer::StopAccepting() {
    if (!mImpl->running || mImpl->stopping.exchange(true)) return;
    // Close the acceptor on its own thread.
    std::promise<void> closed;
    net::post(*mImpl->contexts[0], [this, &closed] {
        beast::error_code ec;
        mImpl->acceptor->close(ec);
        mImpl->acceptPause->cancel();
        closed.set_value();
    });
    closed.get_future().wait();
}

void HttpServer::Stop(double graceSeconds) {
    if (!mImpl->running) return;
    StopAccepting();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(graceSeconds);
    while (mImpl->inFlight.load() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    mImpl->slowWorkers->join();
    mImpl->workers->join();
    for (auto& ctx : mImpl->contexts) ctx->stop();
    for (auto& t : mImpl->threads) t.join();
    mImpl->threads.clear();
    mImpl->guards.clear();
    mImpl->acceptor.reset();
    mImpl->acceptPause.reset();
    mImpl->contexts.clear();
    mImpl->workers.reset();
    mImpl->slowWorkers.reset();
    mImpl->running = false;
    mImpl->port = 0;
}

uint16_t HttpServer::Port() const {
    return mImpl->port;
}

int HttpServer::InFlight() const {
    return mImpl->inFlight.load();
}

}  // namespace Qel::Server
