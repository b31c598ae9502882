// Loading a generated 20 MB reading data package (read, Base64-decode, decrypt, parse,
// build the containers) next to the raw speed of OpenSSL's Base64 decode plus AES-128-ECB
// decrypt of the same bytes. `bench_data --memory FILE` loads once in a fresh process and
// prints its peak memory; the normal run does that first and prints the ratio to the size.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/io/Crypto.h"
#include "src/data/PackageReader.h"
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

// The load itself; freeing the records afterwards is not part of it and is left out of the time.
void BM_LoadReadingPackage(benchmark::State& state) {
    fs::path path = PackagePath();
    for (auto _ : state) {
        auto maps = LoadOnce(path);
        state.PauseTiming();
        maps.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(path)));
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
}

void BM_OurDecodeDecrypt(benchmark::State& state) {
    std::string text = PackageReader::ReadText(PackagePath()).value();
    std::string out;
    for (auto _ : state) {
        auto st = AesEncryptUtil::DecryptToBuffer(text, AesEncryptUtil::Key, out, RecordJson::PADDING);
        benchmark::DoNotOptimize(st.ok());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_LoadReadingPackage)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--memory") == 0) return MeasureMemory(argv[2]);
    ReportMemory(argv[0]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
