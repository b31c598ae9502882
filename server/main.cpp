// qel-server: the game server executable. Parses the command line, starts GameServer,
// prints the API address once it listens, reloads the content folder on SIGHUP, and stops
// cleanly on SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <iostream>

#include <unistd.h>

#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include "server/GameServer.h"
#include "server/LogSink.h"

int main(int argc, char** argv) {
    CLI::App app{"qel-server: the game server"};
    std::string listen = "127.0.0.1:8080";
    std::string database;
    std::string content;
    std::string sync = "full";
    Qel::Server::GameServerOptions options;
    app.add_option("--listen", listen, "HOST:PORT to listen on (port 0 takes a free port)");
    app.add_option("--db", database, "sqlite:PATH or postgresql://...")->required();
    app.add_option("--content", content, "the server folder of the content build")->required();
    app.add_flag("--dev-login", options.devLogin, "accept development login tokens");
    app.add_option("--threads", options.threads, "network threads (default: one per core)");
    app.add_option("--public-url", options.publicUrl, "address clients download archives from");
    app.add_option("--login-attempts-account", options.loginAttemptsPerAccount,
                   "login attempts per minute and account name (default 10)");
    app.add_option("--login-attempts-address", options.loginAttemptsPerAddress,
                   "login and register attempts per minute and caller address (default 30)");
    app.add_option(
        "--max-connections", options.maxConnections,
        "open connections at most; when full the idlest is closed (default: from the descriptor limit)");
    app.add_option("--hash-threads", options.hashThreads,
                   "threads for logins and registrations, which hash passwords (default: one per core)");
    size_t bodyMegabytes = options.maxBufferedBodyBytes >> 20;
    app.add_option("--body-memory-mb", bodyMegabytes,
                   "request body memory of all connections together, in MB (default 64)")
        ->check(CLI::Range(size_t{1}, size_t{1} << 20));
    app.add_option("--sqlite-sync", sync, "SQLite durability: normal or full")
        ->check(CLI::IsMember({"normal", "full"}));
    CLI11_PARSE(app, argc, argv);

    // The signals are taken by sigwait below, so every thread blocks them, the log's flusher
    // included: a signal sent while the main thread is not waiting in sigwait would
    // otherwise go to a thread that takes its default action and ends the process.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Request lines are written to standard error in batches (at least every 100 ms), so that
    // no request waits for the terminal or the disk and none wakes a thread.
    spdlog::set_default_logger(std::make_shared<spdlog::logger>(
        "qel-server", std::make_shared<Qel::Server::BufferedLogSink>(STDERR_FILENO)));
    spdlog::set_pattern("%Y-%m-%dT%H:%M:%S.%e %l %v");

    size_t colon = listen.rfind(':');
    if (colon == std::string::npos) {
        std::cerr << "--listen needs HOST:PORT\n";
        return 2;
    }
    options.host = listen.substr(0, colon);
    if (options.host.size() > 2 && options.host.front() == '[' && options.host.back() == ']') {
        options.host = options.host.substr(1, options.host.size() - 2);
    }
    try {
        int port = std::stoi(listen.substr(colon + 1));
        if (port < 0 || port > 65535) throw std::out_of_range("port");
        options.port = static_cast<uint16_t>(port);
    } catch (const std::exception&) {
        std::cerr << "--listen: bad port\n";
        return 2;
    }
    options.database = database;
    options.content = content;
    options.sqliteSynchronousFull = sync == "full";
    options.maxBufferedBodyBytes = bodyMegabytes << 20;

    Qel::Server::GameServer server;
    auto st = server.Start(options);
    if (!st.ok()) {
        spdlog::error("cannot start: {}", st.error());
        spdlog::shutdown();
        return 1;
    }
    std::printf("listening on %s\n", server.ApiUrl().c_str());
    std::fflush(stdout);

    // SIGHUP publishes what the content folder now holds (or logs why it cannot and
    // keeps the release in force); SIGINT and SIGTERM stop.
    int sig = 0;
    while (sigwait(&signals, &sig) == 0 && sig == SIGHUP) {
        (void)server.ReloadContent();  // logs its outcome either way
    }
    spdlog::info("signal {}: finishing the requests in flight", sig);
    server.Stop();
    spdlog::info("stopped");
    spdlog::shutdown();  // writes the lines still buffered
    return 0;
}
