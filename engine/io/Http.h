// Eng::HttpClient: every HTTP, HTTPS and file:// transfer of the game, run on one libcurl
// multi handle that the frame loop polls once per frame. Requests carry method, URL,
// headers, form body, byte range and time-out; they report progress, the body bytes as
// they arrive and their completion, always from inside Poll() on the main thread.
//
// Thread-safety: main thread only. Every method, and every callback, runs on the thread
// that calls Poll(); worker threads hand their requests over through the main-thread queue.
//
// A headless frame waits for loopback answers before polling, up to its cap:
//     while (http.Pending() > 0 && secondsLeft > 0) http.WaitAny(secondsLeft);
//     http.Poll();
// Transfers still running after the cap simply carry on in later frames.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Eng {

// Header lines in the order they were sent or received (names as written).
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The outcome of one transfer, handed to HttpRequest::onDone.
struct HttpResponse {
    int status = 0;       // HTTP status; 200 for a file:// read; 0 when no answer arrived
    std::string body;     // the answer body; empty when the request streamed it to onData
    HttpHeaders headers;  // headers of the final answer (after redirects)
    std::string error;    // transport failure text (connection, time-out, TLS, missing file); "" otherwise
    std::string url;      // the address finally answered (after redirects)

    // True when the transfer completed and the status is 2xx.
    bool ok() const { return error.empty() && status >= 200 && status < 300; }
    // The error for logs and the player: the transport text, or "HTTP <status>" for an
    // error status; "" for a successful answer.
    std::string ErrorText() const;
    // First header with this name, compared without regard to ASCII case; "" when absent.
    std::string Header(std::string_view name) const;
};

// One request. Only `url` is required; callbacks are optional.
struct HttpRequest {
    std::string method = "GET";  // GET, POST, HEAD, or any other verb sent as written
    std::string url;             // http://, https:// or file:// address
    HttpHeaders headers;         // extra request headers, sent in this order
    std::string body;            // form body for POST ("application/x-www-form-urlencoded" unless a
                                 // Content-Type header says otherwise)
    int64_t rangeFrom = -1;      // first byte wanted (ranged GET for resuming); -1 = whole body
    int64_t rangeTo = -1;        // last byte wanted, inclusive; -1 = to the end
    double timeoutSeconds = 10;  // wall-clock limit of the whole transfer; <= 0 = none
    double stallSeconds = 0;     // abort when no byte arrives for this long; <= 0 = never
    int64_t maxBodyBytes = -1;   // fail the transfer once the body grows past this; -1 = no limit
    // Body bytes received so far in this transfer and the expected total (-1 when unknown).
    std::function<void(int64_t received, int64_t total)> onProgress;
    // The body as it arrives, chunk by chunk. When set, HttpResponse::body stays empty.
    std::function<void(std::string_view chunk)> onData;
    // With onData: only the body of a 2xx answer is handed over; the body of an error or
    // redirect answer (a "not found" page) is dropped, so a file being resumed never
    // receives it. file:// reads always count as 2xx.
    bool streamSuccessOnly = false;
    // Completion: called once, unless the request was cancelled. The response is the
    // callback's to keep: it may move the body out instead of copying it.
    std::function<void(HttpResponse&)> onDone;
};

// The file:// address of a local file, every byte outside [A-Za-z0-9-._~/] percent-encoded
// (spaces, '%', '#', '?' and non-ASCII names included). Relative paths are made absolute.
std::string FileUrl(const std::filesystem::path& path);

class HttpClient {
public:
    // The client the game uses; created on first use.
    static HttpClient& Instance();

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Queues a transfer and returns its id (never 0). It starts in the next Poll/WaitAny.
    // A file:// address written as "file://" + a plain path also works: its blanks, '#',
    // '?' and non-ASCII bytes are encoded here ('%' is taken as an escape; see FileUrl).
    uint64_t Send(HttpRequest request);
    // Stops a transfer; none of its callbacks runs afterwards. Unknown ids are ignored.
    void Cancel(uint64_t id);
    // Cancels every transfer.
    void CancelAll();
    // Advances transfers without blocking and delivers data, progress and completions.
    void Poll();
    // Transfers sent and not yet finished (finished ones waiting for Poll are not counted).
    int Pending() const;
    // Blocks on the multi handle, moving transfers along without running callbacks, until
    // at least one transfer has finished or `seconds` pass. True when one finished.
    bool WaitAny(double seconds);
    // Like WaitAny, until no transfer is pending. True when none is.
    bool WaitIdle(double seconds);

    // Caps every request's time-out (tests shorten time-outs this way); <= 0 removes the cap.
    // QEL_HTTP_TIMEOUT_CAP (seconds) sets the cap at creation.
    void SetTimeoutCap(double seconds);
    double TimeoutCap() const;
    // Redirects followed per request (default 5).
    void SetMaxRedirects(int count);

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;  // libcurl state, kept out of this header
};

}  // namespace Eng
