// HttpClient over one libcurl multi handle. libcurl's own callbacks only buffer bytes and
// headers; the request's callbacks run afterwards in Poll(), outside libcurl, so they may
// send or cancel requests freely. WaitAny() moves transfers along without delivering
// anything, which lets the headless frame wait for loopback answers deterministically.
#include "engine/io/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "engine/core/Strings.h"

namespace Eng {

namespace {

// One transfer from Send until its completion is delivered (or it is cancelled).
struct Transfer {
    uint64_t id = 0;                   // the id Send returned
    HttpRequest request;               // what was asked, with its callbacks
    CURL* easy = nullptr;              // libcurl handle; null once finished
    curl_slist* headerList = nullptr;  // request headers in libcurl's form
    HttpResponse response;             // filled as the answer arrives
    std::string unsent;                // streamed body bytes not yet handed to onData
    std::string handed;                // the chunk being handed to onData (keeps its capacity)
    int64_t received = 0;              // body bytes received so far
    int64_t total = -1;                // expected body bytes; -1 when unknown
    int64_t reportedReceived = -1;     // last values handed to onProgress
    int64_t reportedTotal = -1;
    bool finished = false;  // libcurl is done with it; completion not yet delivered
    bool tooLarge = false;  // the body passed maxBodyBytes
    bool isFile = false;    // a file:// address
    std::chrono::steady_clock::time_point lastActivity;  // when bytes last arrived (stall check)
    char errorBuffer[CURL_ERROR_SIZE] = {};              // libcurl's detailed error text
};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

void UpdateTotal(Transfer& t) {
    if (t.total >= 0 || !t.easy) return;
    curl_off_t length = -1;
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
        t.total = length;
        // A body kept in memory is allocated once when its size is announced (within reason).
        bool withinLimit = t.request.maxBodyBytes < 0 || length <= t.request.maxBodyBytes;
        if (!t.request.onData && withinLimit && length <= (256 << 20))
            // A streamed body passes through `unsent` between polls; size it for a frame's worth.
            if (t.request.onData) t.unsent.reserve(static_cast<size_t>(std::min<int64_t>(length, 16 << 20)));
        t.response.body.reserve(static_cast<size_t>(length));
    }
}

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    size_t n = size * count;
    t.lastActivity = std::chrono::steady_clock::now();
    t.received += static_cast<int64_t>(n);
    if (t.request.maxBodyBytes >= 0 && t.received > t.request.maxBodyBytes) {
        t.tooLarge = true;
        return 0;  // makes libcurl fail the transfer with a write error
    }
    UpdateTotal(t);
    if (t.request.onData && t.request.streamSuccessOnly && !t.isFile) {
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200 || status >= 300) return n;  // not part of the resource
    }
    if (t.request.onData) {
        t.unsent.append(data, n);
    } else {
        t.response.body.append(data, n);
    }
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    size_t n = size * count;
    t.lastActivity = std::chrono::steady_clock::now();
    std::string_view line(data, n);
    if (StartsWithNoCase(line, "HTTP/")) {
        // A new answer (after a redirect or "100 Continue") replaces the headers so far.
        t.response.headers.clear();
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
        t.response.headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                                        std::string(Trim(line.substr(colon + 1))));
    }
    return n;
}

bool Unreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

void AppendEscaped(std::string& out, unsigned char c) {
    static const char HEX[] = "0123456789ABCDEF";
    out += '%';
    out += HEX[c >> 4];
    out += HEX[c & 15];
}

// A file:// address typed as "file://" + a plain path: encodes what libcurl's parser
// refuses or would read as a query or fragment.
std::string RepairFileUrl(const std::string& url) {
    std::string out;
    out.reserve(url.size());
    for (unsigned char c : url) {
        if (c <= ' ' || c >= 0x7f || c == '#' || c == '?') {
            AppendEscaped(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

long Millis(double seconds) {
    return static_cast<long>(std::clamp(seconds * 1000.0, 1.0, 2.0e9));
}

}  // namespace

struct HttpClient::Impl {
    CURLM* multi = nullptr;                                   // the one multi handle
    std::map<uint64_t, std::unique_ptr<Transfer>> transfers;  // live transfers, by id (= sending order)
    std::vector<uint64_t> finishedOrder;                      // completions not yet delivered, in order
    uint64_t nextId = 1;                                      // id of the next Send
    int running = 0;                                          // transfers libcurl still works on
    double timeoutCap = 0;                                    // cap on every time-out; 0 = none
    int maxRedirects = 5;                                     // redirects followed per request
    bool polling = false;                                     // inside Poll (a callback may not poll again)
    std::vector<std::unique_ptr<Transfer>> cancelled;         // cancelled during Poll; freed when it ends

    // Runs libcurl without blocking and moves finished transfers to finishedOrder.
    // Returns how many finished.
    int Advance() {
        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int done = 0;
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            if (!t) continue;
            Finish(*t, msg->data.result);
            ++done;
        }
        // libcurl's low-speed limit averages over seconds; a stall is judged here instead:
        // no byte for stallSeconds.
        auto now = std::chrono::steady_clock::now();
        for (auto& [id, t] : transfers) {
            if (t->finished || t->request.stallSeconds <= 0) continue;
            if (std::chrono::duration<double>(now - t->lastActivity).count() < t->request.stallSeconds)
                continue;
            char text[96];
            std::snprintf(text, sizeof text, "timed out: no data received for %g s", t->request.stallSeconds);
            Finish(*t, CURLE_OPERATION_TIMEDOUT, text);
            ++done;
        }
        return done;
    }

    void Finish(Transfer& t, CURLcode result, const char* errorText = nullptr) {
        UpdateTotal(t);
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        char* url = nullptr;
        curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &url);
        t.response.url = url ? url : t.request.url;
        if (result == CURLE_OK) {
            t.response.status = t.isFile ? 200 : static_cast<int>(status);
        } else {
            t.response.status = t.isFile ? 0 : static_cast<int>(status);
            if (errorText) {
                t.response.error = errorText;
            } else if (t.tooLarge) {
                t.response.error =
                    "answer body larger than " + std::to_string(t.request.maxBodyBytes) + " bytes";
            } else {
                t.response.error =
                    t.errorBuffer[0] ? std::string(Trim(t.errorBuffer)) : curl_easy_strerror(result);
            }
        }
        Release(t);
        t.finished = true;
        --running;
        finishedOrder.push_back(t.id);
    }

    void Release(Transfer& t) {
        if (t.easy) {
            curl_multi_remove_handle(multi, t.easy);
            curl_easy_cleanup(t.easy);
            t.easy = nullptr;
        }
        if (t.headerList) curl_slist_free_all(t.headerList);
        t.headerList = nullptr;
    }

    // Hands buffered bytes and progress of one transfer to its callbacks. False when a
    // callback cancelled the transfer.
    bool Deliver(uint64_t id) {
        auto it = transfers.find(id);
        if (it == transfers.end()) return false;
        Transfer* t = it->second.get();
        if (!t->unsent.empty()) {
            t->handed.swap(t->unsent);
            if (t->request.onData) t->request.onData(t->handed);
            if (!transfers.count(id)) return false;
            t->handed.clear();
        }
        bool changed = t->received != t->reportedReceived || t->total != t->reportedTotal;
        bool worth = t->received > 0 || (t->finished && t->response.ok());
        if (changed && worth && t->request.onProgress) {
            t->reportedReceived = t->received;
            t->reportedTotal = t->total;
            t->request.onProgress(t->received, t->total);
            if (!transfers.count(id)) return false;
        }
        return true;
    }
};

std::string FileUrl(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    if (ec) abs = path;
    std::string out = "file://";
    for (unsigned char c : abs.string()) {
        if (Unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            AppendEscaped(out, c);
        }
    }
    return out;
}

std::string HttpResponse::ErrorText() const {
    if (!error.empty()) return error;
    if (status >= 200 && status < 300) return {};
    if (status == 0) return "no answer";
    return "HTTP " + std::to_string(status);
}

std::string HttpResponse::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (EqualsNoCase(key, name)) return value;
    }
    return {};
}

HttpClient& HttpClient::Instance() {
    static HttpClient client;
    return client;
}

HttpClient::HttpClient() : mImpl(std::make_unique<Impl>()) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    mImpl->multi = curl_multi_init();
    if (const char* cap = std::getenv("QEL_HTTP_TIMEOUT_CAP"); cap && *cap) {
        mImpl->timeoutCap = std::max(0.0, std::atof(cap));
    }
}

HttpClient::~HttpClient() {
    CancelAll();
    curl_multi_cleanup(mImpl->multi);
}

uint64_t HttpClient::Send(HttpRequest request) {
    auto t = std::make_unique<Transfer>();
    t->id = mImpl->nextId++;
    t->request = std::move(request);
    t->isFile = StartsWithNoCase(t->request.url, "file:");
    if (t->isFile) t->request.url = RepairFileUrl(t->request.url);
    const HttpRequest& r = t->request;
    CURL* e = curl_easy_init();
    t->easy = e;

    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A server may redirect to another web address, never to a local file.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(mImpl->maxRedirects));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);

    double timeout = r.timeoutSeconds;
    if (mImpl->timeoutCap > 0 && (timeout <= 0 || timeout > mImpl->timeoutCap)) timeout = mImpl->timeoutCap;
    if (timeout > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, Millis(timeout));
    t->lastActivity = std::chrono::steady_clock::now();

    if (EqualsNoCase(r.method, "GET")) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (EqualsNoCase(r.method, "HEAD")) {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        if (EqualsNoCase(r.method, "POST")) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
        } else {
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
        }
        if (EqualsNoCase(r.method, "POST") || !r.body.empty()) {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, r.body.c_str());
        }
    }
    if (r.rangeFrom >= 0 || r.rangeTo >= 0) {
        std::string range = std::to_string(std::max<int64_t>(0, r.rangeFrom)) + "-";
        if (r.rangeTo >= 0) range += std::to_string(r.rangeTo);
        curl_easy_setopt(e, CURLOPT_RANGE, range.c_str());
    }
    for (const auto& [name, value] : r.headers) {
        // "Name;" is libcurl's way of sending a header with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        t->headerList = curl_slist_append(t->headerList, line.c_str());
    }
    // Bodies go out at once; waiting for "100 Continue" only adds a round trip.
    t->headerList = curl_slist_append(t->headerList, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

    uint64_t id = t->id;
    Transfer* raw = t.get();
    mImpl->transfers.emplace(id, std::move(t));
    ++mImpl->running;
    if (curl_multi_add_handle(mImpl->multi, e) != CURLM_OK) {
        // Report the failure through the normal path, in the next Poll.
        raw->response.error = "cannot start the transfer";
        curl_easy_cleanup(raw->easy);
        raw->easy = nullptr;
        curl_slist_free_all(raw->headerList);
        raw->headerList = nullptr;
        raw->finished = true;
        --mImpl->running;
        mImpl->finishedOrder.push_back(id);
    }
    return id;
}

void HttpClient::Cancel(uint64_t id) {
    auto it = mImpl->transfers.find(id);
    if (it == mImpl->transfers.end()) return;
    if (!it->second->finished) {
        mImpl->Release(*it->second);
        --mImpl->running;
    }
    // A callback of this transfer may be running and still reading its chunk.
    if (mImpl->polling) mImpl->cancelled.push_back(std::move(it->second));
    mImpl->transfers.erase(it);
}

void HttpClient::CancelAll() {
    while (!mImpl->transfers.empty()) Cancel(mImpl->transfers.begin()->first);
    mImpl->finishedOrder.clear();
}

void HttpClient::Poll() {
    if (mImpl->polling) return;
    mImpl->polling = true;
    mImpl->Advance();
    std::vector<uint64_t> ids;
    ids.reserve(mImpl->transfers.size());
    for (const auto& [id, t] : mImpl->transfers) ids.push_back(id);
    for (uint64_t id : ids) mImpl->Deliver(id);

    std::vector<uint64_t> done;
    done.swap(mImpl->finishedOrder);
    for (uint64_t id : done) {
        auto it = mImpl->transfers.find(id);
        if (it == mImpl->transfers.end()) continue;  // cancelled meanwhile
        std::unique_ptr<Transfer> t = std::move(it->second);
        mImpl->transfers.erase(it);
        if (t->request.onDone) t->request.onDone(t->response);
    }
    mImpl->cancelled.clear();
    mImpl->polling = false;
}

int HttpClient::Pending() const {
    return mImpl->running;
}

bool HttpClient::WaitAny(double seconds) {
    using Clock = std::chrono::steady_clock;
    auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
        if (mImpl->Advance() > 0) return true;
        if (mImpl->running == 0) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        // Short slices so stall checks stay timely.
        curl_multi_poll(mImpl->multi, nullptr, 0, static_cast<int>(std::min<long long>(left, 100)), nullptr);
    }
}

bool HttpClient::WaitIdle(double seconds) {
    using Clock = std::chrono::steady_clock;
    auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (mImpl->running > 0) {
        double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0) break;
        WaitAny(left);
    }
    return mImpl->running == 0;
}

void HttpClient::SetTimeoutCap(double seconds) {
    mImpl->timeoutCap = seconds > 0 ? seconds : 0;
}
double HttpClient::TimeoutCap() const {
    return mImpl->timeoutCap;
}
void HttpClient::SetMaxRedirects(int count) {
    mImpl->maxRedirects = std::max(0, count);
}

}  // namespace Eng
