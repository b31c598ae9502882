// Qel::Server::HttpServer: an asynchronous HTTP/1.1 server on Boost.Beast with one
// io_context per thread. Requests are read with a body limit and handed to one handler on a
// worker pool (handlers may block on the database or on password hashing without stalling
// the network threads); the answer is written back on the connection's own thread.
// Beast stays inside HttpServer.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Result.h"
#include "server/http/HttpMessage.h"

namespace Qel::Server {

struct HttpServerOptions {
    std::string host = "127.0.0.1";  // address to listen on
    uint16_t port = 0;               // 0 takes a free port
    int ioThreads = 0;               // network threads (one io_context each); 0 = one per core
    int workerThreads = 0;           // handler threads; 0 = two per network thread
    size_t maxBodyBytes = 1 << 20;   // larger bodies reach the handler with bodyTooLarge set
    // Open connections at most; when full, the connection idle the longest is closed for a
    // new one. 0 = half the descriptors left after a reserve (each download holds two).
    int maxConnections = 0;
    // Body bytes all connections may buffer together (each request reserves its announced
    // length, at most four times maxBodyBytes); a request beyond it reaches the handler with
    // bodyRefused set and its connection closes after the answer.
    size_t maxBufferedBodyBytes = 64 << 20;
    // Answers one request. Runs on a worker thread; must not throw (a throw becomes a 500).
    std::function<HttpServerResponse(HttpServerRequest&)> handler;
    // Whether a request goes to the worker pool (true) or is answered right on its network
    // thread (false: no thread hop, for answers that never wait long). Unset: the pool.
    std::function<bool(const HttpServerRequest&)> offload;
    // Whether a request offloaded to a pool goes to the slow lane: a pool of its own of
    // `slowLaneThreads` threads (0 = one per core) where the rest queue, so that requests
    // that hold a core for long (password hashing) never take the threads that answer
    // everything else. Unset: none does.
    std::function<bool(const HttpServerRequest&)> slowLane;
    int slowLaneThreads = 0;
    // Asked first, on the network thread: true when it takes the request and will answer it
    // through the reply function (exactly once, from any thread; the answer is written on the
    // connection's own thread), so that a request waiting for the database holds no thread;
    // false leaves the request to `offload` and `handler`. Unset: never.
    std::function<bool(HttpServerRequest&, std::function<void(HttpServerResponse)>&)> asyncHandler;
};

class HttpServer {
public:
    HttpServer();
    ~HttpServer();  // Stop()
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds, listens and starts the threads. Fails when the address cannot be bound.
    Eng::Status Start(HttpServerOptions options);
    // Stops accepting new connections; the open ones are answered and then closed. Stop does
    // this first; calling it before lets the owner finish its own queues meanwhile.
    void StopAccepting();
    // Stops accepting, lets the requests in flight finish (up to `graceSeconds`), then stops
    // every thread. Safe to call twice.
    void Stop(double graceSeconds = 10);
    // The bound port (the real one when 0 was asked); 0 before Start.
    uint16_t Port() const;
    // Requests being handled or written right now.
    int InFlight() const;

    struct Impl;  // Asio state (public so that the connection sessions in the .cpp can reach it)

private:
    std::unique_ptr<Impl> mImpl;  // Asio state
};

}  // namespace Qel::Server
