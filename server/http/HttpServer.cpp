// The Beast/Asio implementation of Qel::Server::HttpServer: an acceptor that deals new
// connections round-robin to one io_context per network thread, keep-alive sessions, and a
// worker pool for the handler.
#include <utility>  // before Asio: Boost 1.74 under C++20 needs it

#include "server/http/HttpServer.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <spdlog/spdlog.h>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace Qel::Server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

struct HttpServer::Impl {
    HttpServerOptions opts;                                                        // as given to Start
    std::vector<std::unique_ptr<net::io_context>> contexts;                        // one per network thread
    std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;  // keep them running
    std::vector<std::thread> threads;                                              // the network threads
    std::unique_ptr<net::thread_pool> workers;                                     // handler threads
    std::unique_ptr<tcp::acceptor> acceptor;                                       // on contexts[0]
    std::atomic<int> inFlight{0};       // requests read and not yet answered
    std::atomic<bool> stopping{false};  // Stop has begun
    size_t nextContext = 0;             // round-robin position (acceptor thread only)
    uint16_t port = 0;                  // bound port
    bool running = false;               // between Start and Stop

    void Accept();
};

namespace {

constexpr auto READ_TIMEOUT = std::chrono::seconds(30);
// The request line with the header fields may take this many bytes, and so may the trailer
// fields of a chunked body: the parser limits only the header, but everything it has not
// consumed yet waits in the read buffer, which holds no more. (Beast would throw on a single
// field of 64 KiB.) A fuller buffer ends the connection like an over-long header.
constexpr size_t HEADER_LIMIT = 32 * 1024;
constexpr auto WRITE_TIMEOUT = std::chrono::seconds(300);

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, HttpServer::Impl* impl) : mStream(std::move(socket)), mImpl(impl) {}

    void Start() {
        beast::error_code ec;
        auto ep = mStream.socket().remote_endpoint(ec);
        if (!ec) mPeer = ep.address().to_string();
        Read();
    }

private:
    void Read() {
        mParser.emplace();
        // Bodies up to four times the limit are read to the end so that the client gets a
        // proper answer; beyond that the connection is answered and closed.
        mParser->body_limit(mImpl->opts.maxBodyBytes * 4);
        mParser->header_limit(HEADER_LIMIT);
        mStream.expires_after(READ_TIMEOUT);
        http::async_read(mStream, mBuffer, *mParser,
                         [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        bool tooLarge = ec == http::error::body_limit;
        if (ec && !tooLarge) {
            Close();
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
        if (tooLarge || msg.body().size() > mImpl->opts.maxBodyBytes) {
            req.bodyTooLarge = true;
        } else {
            req.body = std::move(msg.body());
        }
        bool keepAlive = !tooLarge && msg.keep_alive();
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
        net::post(*mImpl->workers,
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
            if (ec || !msg->keep_alive()) {
                self->Close();
                return;
            }
            self->Read();
        });
    }

    void Write(HttpServerResponse res, bool keepAlive, unsigned version) {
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
        if (res.fileOffset == 0 && length == size) {
            // The whole file streams from disk.
            http::file_body::value_type body;
            beast::error_code ec;
            body.open(res.file.c_str(), beast::file_mode::scan, ec);
            if (!ec) {
                auto msg = std::make_shared<http::response<http::file_body>>();
                Fill(*msg, res, keepAlive, version);
                msg->body() = std::move(body);
                msg->prepare_payload();
                Send(msg);
                return;
            }
        }
        // A byte range: the slice is read into memory (ranges resume downloads of archives
        // that fit in memory on the device anyway).
        std::string slice(static_cast<size_t>(length), '\0');
        std::ifstream in(res.file, std::ios::binary);
        in.seekg(res.fileOffset);
        in.read(slice.data(), length);
        if (!in) {
            HttpServerResponse bad;
            bad.status = 500;
            bad.body = "read error";
            Write(std::move(bad), keepAlive, version);
            return;
        }
        auto msg = std::make_shared<http::response<http::string_body>>();
        Fill(*msg, res, keepAlive, version);
        msg->body() = std::move(slice);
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
};

}  // namespace

void HttpServer::Impl::Accept() {
    auto& target = *contexts[nextContext];
    nextContext = (nextContext + 1) % contexts.size();
    acceptor->async_accept(target, [this](beast::error_code ec, tcp::socket socket) {
        if (stopping.load()) return;
        if (!ec) {
            socket.set_option(tcp::no_delay(true), ec);
            std::make_shared<Session>(std::move(socket), this)->Start();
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
    mImpl->workers = std::make_unique<net::thread_pool>(workers);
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
    mImpl->workers->join();
    for (auto& ctx : mImpl->contexts) ctx->stop();
    for (auto& t : mImpl->threads) t.join();
    mImpl->threads.clear();
    mImpl->guards.clear();
    mImpl->acceptor.reset();
    mImpl->contexts.clear();
    mImpl->workers.reset();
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
