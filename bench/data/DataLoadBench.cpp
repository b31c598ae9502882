// Loading a generated 20 MB reading data package (read, Base64-decode, decrypt, parse,
// build the containers) next to the raw speed of OpenSSL's Base64 decode plus AES-128-ECB
// decrypt of the same bytes, which runs on one thread. The load runs with every thread it
// takes on this machine and again with one (the benchmark thread held to one core, so the
// loader starts no others); the end of the run prints the load's speed as a share of
// OpenSSL's for both, with the thread count of each side. `bench_data --memory FILE` loads
// once in a fresh process and prints its peak memory; the normal run does that first and
// prints the ratio to the size.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/io/Crypto.h"
#include "src/data/PackageReader.h"
#include "src/data/RunPieces.h"
#include "tests/engine/io/TempDir.h"

using namespace Qel;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t TARGET_BYTES = 20u << 20;

std::shared_ptr<JConInfo> MakeItem(int id, int chapter) {
    auto c = std::make_shared<JConInfo>();
    c->conid = id;
    c->chapterid = chapter;
    c->index = static_cast<float>(id % 100);
    c->type = id % 5 == 0 ? eConType::Aside0 : eConType::Dialogue1;
    c->cont = "夜深了，走廊尽头的钟又响了一声。{split}她停下脚步，回头看了看身后那扇半开的门。" +
              std::to_string(id);
    c->roleid = 1000 + id % 40;
    c->roledata = std::make_shared<JRoledata>();
    c->roledata->say = std::make_shared<JRoleDataInfo>();
    c->roledata->say->roleid = c->roleid;
    c->roledata->say->emoji = "emoji_talk";
    c->roledata->say->focus = {120, -40};
    c->bginfo = std::make_shared<JBginfo>();
    c->bginfo->bgfile = id % 7 == 0 ? "bg/corridor_" + std::to_string(id % 13) + ".png" : "follow";
    c->bgmfile = id % 11 == 0 ? "music/night.ogg" : "follow";
    c->voices = {"voice/" + std::to_string(id) + "_0.ogg", "voice/" + std::to_string(id) + "_1.ogg"};
    if (id % 9 == 0) {
        c->skyinfo = std::make_shared<JSkyinfo>();
        c->skyinfo->skyid = eWeatherType::TYPE_RAIN;
    }
    if (id % 17 == 0) {
        c->optype = eOptionType::Single;
        for (int o = 0; o < 3; ++o) {
            auto op = std::make_shared<JOption>();
            op->opid = id * 10 + o;
            op->opchapterid = chapter + o;
            op->title = "推开门看看";
            c->optionlist.push_back(op);
        }
    }
    return c;
}

// A reading package whose encrypted file is about TARGET_BYTES.
std::string MakePackageFile() {
    JReadDataMaps maps;
    int id = 1;
    std::size_t plainEstimate = 0;
    for (int chapter = 1; plainEstimate < TARGET_BYTES / 4 * 3; ++chapter) {
        auto ch = std::make_shared<JChapterStructMap>();
        ch->chapterid = chapter;
        ch->novelid = 1010;
        ch->title = "第" + std::to_string(chapter) + "章 钟声";
        ch->intro = "一座旧宅，一个不肯离开的人。";
        ch->confile = "chapter/" + std::to_string(chapter) + ".dat";
        auto plain = std::make_shared<JChapterMap>(static_cast<const JChapterMap&>(*ch));
        maps.chapters.push_back(plain);
        for (int n = 0; n < 20; ++n) ch->nodelist.push_back(MakeItem(id++, chapter));
        maps.chapterstruct.push_back(ch);
        for (int n = 0; n < 30; ++n) maps.replies.push_back(MakeItem(id++, chapter));
        auto br = std::make_shared<JBranchMap>();
        br->branchid = chapter;
        br->chapterid = chapter;
        br->chapterids = {chapter, chapter + 1};
        maps.branchs.push_back(br);
        if (chapter % 20 == 0) plainEstimate = RecordJson::ToJson(maps).size();
    }
    return PackageReader::EncryptRecord(maps) + "\n";
}

// In a directory of this run's own, removed at exit.
fs::path PackagePath() {
    static const Eng::Test::TempDir dir("bench-read");
    static fs::path path = [] {
        fs::path p = dir / "reading.dat";
        std::ofstream(p, std::ios::binary) << MakePackageFile();
        return p;
    }();
    return path;
}

std::shared_ptr<JReadDataMaps> LoadOnce(const fs::path& path) {
    auto maps = PackageReader::ReadReadData(path);
    if (!maps.ok()) {
        std::fprintf(stderr, "load failed: %s\n", maps.error().c_str());
        std::exit(1);
    }
    auto& m = **maps;
    benchmark::DoNotOptimize(m.ChapterContainer().Count() + m.BranchContainer().Count() +
                             m.ChapterStructContainer().Count() + m.ReplyConsContainer().Count());
    return std::move(maps).value();
}

std::string Threads(int n) {
    return std::to_string(n) + (n == 1 ? " thread" : " threads");
}

// Holds the calling thread (and the threads it starts) to `cpus` of the cores it may run on
// for the life of the object; 0 keeps them all.
class CpuLimit {
public:
    explicit CpuLimit(unsigned cpus) {
        sched_getaffinity(0, sizeof mSaved, &mSaved);
        if (cpus == 0) return;
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int c = 0, kept = 0; c < CPU_SETSIZE && kept < static_cast<int>(cpus); ++c)
            if (CPU_ISSET(c, &mSaved)) CPU_SET(c, &set), ++kept;
        sched_setaffinity(0, sizeof set, &set);
    }
    ~CpuLimit() { sched_setaffinity(0, sizeof mSaved, &mSaved); }
    CpuLimit(const CpuLimit&) = delete;
    CpuLimit& operator=(const CpuLimit&) = delete;

private:
    cpu_set_t mSaved;
};

// The load itself, on range(0) cores (0: all); freeing the records afterwards is not part of
// it and is left out of the time.
void BM_LoadReadingPackage(benchmark::State& state) {
    fs::path path = PackagePath();
    CpuLimit limit(static_cast<unsigned>(state.range(0)));
    const unsigned threads = PieceThreads();
    for (auto _ : state) {
        auto maps = LoadOnce(path);
        state.PauseTiming();
        maps.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(path)));
    state.counters["threads"] = threads;
    state.SetLabel(Threads(static_cast<int>(threads)));
}

void BM_RawOpensslDecodeDecrypt(benchmark::State& state) {
    std::string text = PackageReader::ReadText(PackagePath()).value();
    while (!text.empty() && (text.back() == '\n')) text.pop_back();
    std::string key = Eng::Crypto::Md5(AesEncryptUtil::Key);
    std::string bytes(text.size() / 4 * 3 + 16, '\0');
    for (auto _ : state) {
        auto* out = reinterpret_cast<unsigned char*>(bytes.data());
        int n = EVP_DecodeBlock(out, reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.data()), nullptr);
        EVP_CIPHER_CTX_set_padding(ctx, 0);  // EVP_DecodeBlock keeps the zero bytes of "=" padding
        int outLen = 0;
        EVP_DecryptUpdate(ctx, out, &outLen, out, n / 16 * 16);
        EVP_CIPHER_CTX_free(ctx);
        benchmark::DoNotOptimize(outLen);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (text.size() + 1)));
    state.counters["threads"] = 1;
    state.SetLabel(Threads(1));
}

void BM_OurDecodeDecrypt(benchmark::State& state) {
    std::string text = PackageReader::ReadText(PackagePath()).value();
    std::string out;
    for (auto _ : state) {
        auto st = AesEncryptUtil::DecryptToBuffer(text, AesEncryptUtil::Key, out, RecordJson::PADDING);
        benchmark::DoNotOptimize(st.ok());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    const unsigned threads = PieceThreads();
    state.counters["threads"] = threads;
    state.SetLabel(Threads(static_cast<int>(threads)));
}

BENCHMARK(BM_LoadReadingPackage)
    ->ArgName("cores")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK(BM_RawOpensslDecodeDecrypt)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_OurDecodeDecrypt)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

// In a fresh process: the peak memory that loading the package adds.
int MeasureMemory(const char* file) {
    long before = StatusKb("VmRSS:");
    LoadOnce(file);
    long peak = StatusKb("VmHWM:");
    std::printf("%ld\n", peak - before);
    return 0;
}

void ReportMemory(const char* self) {
    fs::path path = PackagePath();
    std::string cmd = std::string(self) + " --memory " + path.string();
    FILE* p = popen(cmd.c_str(), "r");
    long kb = 0;
    if (p && std::fscanf(p, "%ld", &kb) == 1) {
        double size = static_cast<double>(fs::file_size(path));
        std::printf("package %.1f MB; peak memory added by one load: %.1f MB = %.2fx the package size\n",
                    size / 1048576.0, kb / 1024.0, kb * 1024.0 / size);
    }
    if (p) pclose(p);
}

// The console report, keeping each run's speed and thread count for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto bytes = run.counters.find("bytes_per_second");
            auto threads = run.counters.find("threads");
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && bytes != run.counters.end() &&
                threads != run.counters.end())
                mSpeeds[run.run_name.function_name + "/" + run.run_name.args] = {
                    bytes->second.value, static_cast<int>(threads->second.value)};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Each of our runs as a share of OpenSSL's speed, with the threads on both sides:
    // "load (8 threads) / OpenSSL Base64 + AES-128-ECB (1 thread): 53 %".
    void PrintShares() const {
        auto reference = mSpeeds.find("BM_RawOpensslDecodeDecrypt/");
        if (reference == mSpeeds.end()) return;
        const std::pair<const char*, const char*> ours[] = {
            {"BM_LoadReadingPackage/cores:0", "load"},
            {"BM_LoadReadingPackage/cores:1", "load"},
            {"BM_OurDecodeDecrypt/", "our Base64 + AES-128-ECB"},
        };
        for (const auto& [name, what] : ours) {
            auto run = mSpeeds.find(name);
            if (run == mSpeeds.end()) continue;
            std::printf("%s (%s) / OpenSSL Base64 + AES-128-ECB (%s): %.0f %%\n", what,
                        Threads(run->second.threads).c_str(), Threads(reference->second.threads).c_str(),
                        100.0 * run->second.bytesPerSecond / reference->second.bytesPerSecond);
        }
    }

private:
    struct Speed {
        double bytesPerSecond = 0;
        int threads = 0;
    };
    std::map<std::string, Speed> mSpeeds;  // by function name and arguments
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--memory") == 0) return MeasureMemory(argv[2]);
    ReportMemory(argv[0]);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintShares();
    benchmark::Shutdown();
    return 0;
}
