// Throughput of the IO layer: a 10 MB HTTP GET from a loopback server through the multi
// handle (kept in memory and streamed), ZIP extraction in MB/s, and a durable store save.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/io/Http.h"
#include "engine/io/KeyValueStore.h"
#include "engine/io/Zip.h"
#include "tests/engine/io/TestHttpServer.h"

namespace {

namespace fs = std::filesystem;

// Fills the buffer from a linear congruential generator with a fixed seed, so each call with the
// same arguments returns the same bytes and runs can be compared. Compressible data uses eight
// letters, 'a' to 'h', about 3 bits of information per byte; the other kind uses whole
// pseudo-random bytes.
std::string Payload(size_t size, bool compressible) {
    std::string s(size, '\0');
    unsigned seed = 7;
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Bits 16 and up are used because the low bits of a generator modulo a power of two repeat
        // after short periods.
        s[i] = compressible ? static_cast<char>('a' + (seed >> 16) % 8) : static_cast<char>(seed >> 16);
    }
    return s;
}

fs::path MakeTempDir() {
    std::string tmpl = (fs::temp_directory_path() / "qel-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the writable buffer of tmpl, and the
    // path is built from it before tmpl goes away.
    return ::mkdtemp(tmpl.data());
}

void HttpGet(benchmark::State& state, bool streamed) {
    const size_t size = 10u << 20;
    Eng::Test::TestHttpServer server;
    server.SetContent("/ten", Payload(size, false));
    Eng::HttpClient client;
    for (auto _ : state) {
        // The callbacks hold references to these locals, so the iteration must not end before
        // onDone has set the flag.
        bool done = false;
        size_t got = 0;
        Eng::HttpRequest req{.url = server.Url("/ten"), .timeoutSeconds = 30};
        if (streamed) req.onData = [&](std::string_view chunk) { got += chunk.size(); };
        req.onDone = [&](const Eng::HttpResponse& r) {
            done = true;
            if (!streamed) got = r.body.size();
        };
        client.Send(std::move(req));
        // Streamed bodies are taken in small steps, as a frame loop would; kept ones at the end.
        while (!done) {
            client.WaitAny(streamed ? 0.001 : 1.0);
            client.Poll();
        }
        // A request that fails also ends here, because its byte count then differs from the
        // expected 10 MiB.
        if (got != size) state.SkipWithError("short body");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK_CAPTURE(HttpGet, InMemory10MB, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(HttpGet, Streamed10MB, true)->Unit(benchmark::kMillisecond)->UseRealTime();

void ZipExtract(benchmark::State& state, bool deflate) {
    fs::path dir = MakeTempDir();
    const int files = 20;
    const size_t each = 1u << 20;
    {
        // The writer lives in its own scope, so it is finished and destroyed before the reader
        // opens the archive.
        auto w = Eng::ZipWriter::Create(dir / "bench.zip");
        for (int i = 0; i < files; ++i) {
            // Spreads the 20 files over four folders, five in each: file 7 becomes dir3/file7.bin.
            auto s = w->AddFile("dir" + std::to_string(i % 4) + "/file" + std::to_string(i) + ".bin",
                                Payload(each, true), deflate);
            if (!s) state.SkipWithError(s.error().c_str());
        }
        if (!w->Finish()) state.SkipWithError("finish failed");
    }
    auto reader = Eng::ZipReader::Open(dir / "bench.zip");
    // An error set ahead of the loop makes it run no iterations, so a reader that failed to open
    // is not used.
    if (!reader) state.SkipWithError(reader.error().c_str());
    fs::create_directories(dir / "out");
    for (auto _ : state) {
        auto s = reader->ExtractAll(dir / "out");
        if (!s) state.SkipWithError(s.error().c_str());
    }
    // Counts unpacked bytes, 20 MiB per iteration, so the deflated and stored variants can be
    // compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files * each));
    fs::remove_all(dir);
}
BENCHMARK_CAPTURE(ZipExtract, Deflated20MB, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ZipExtract, Stored20MB, false)->Unit(benchmark::kMillisecond)->UseRealTime();

void StoreSave(benchmark::State& state) {
    fs::path dir = MakeTempDir();
    {
        // The inner scope destroys the store before its folder is deleted.
        Eng::KeyValueStore store(dir / "prefs.sqlite3");
        int i = 0;
        for (auto _ : state) {
            // The value changes on each pass, so every save has something new to write.
            store.SetInt("sp_text_speed", ++i);
            if (!store.Save()) state.SkipWithError("save failed");
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(StoreSave)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
