// The story file readers. The plain text is decrypted into a buffer with the JSON parser's
// padding behind it, so the largest package is parsed without another copy.
#include "src/data/PackageReader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "src/data/DataLog.h"
#include "src/data/MemoryAdvice.h"
#include "src/data/RunPieces.h"

namespace Qel {

namespace {
template <class T>
Eng::Result<std::shared_ptr<T>> ParseShared(std::string_view fileText) {
    auto record = std::make_shared<T>();
    if (auto st = PackageReader::ParseEncrypted(fileText, *record); !st) return Eng::Fail(st.error());
    return record;
}
template <class T>
Eng::Result<T> ParseValue(std::string_view fileText) {
    T value{};
    if (auto st = PackageReader::ParseEncrypted(fileText, value); !st) return Eng::Fail(st.error());
    return value;
}
// Files at least this large are read by several threads into a buffer that is not zeroed
// first: copying 20 MB out of the page cache on one thread is a good part of a load.
constexpr std::size_t PARALLEL_READ_MIN = 4u << 20;
constexpr std::size_t READ_PIECE_MIN = 2u << 20;

struct FileBytes {
    std::unique_ptr<char[]> data;  // the file's bytes; null when the file was not read here
    std::size_t size = 0;          // their count
};

// A large regular file read in pieces; empty (null data) for a small file, any read error
// or a file that changes size meanwhile, which then take the plain one-thread read.
FileBytes ReadLargeFile(const std::filesystem::path& path) {
#if defined(__unix__) || defined(__APPLE__)
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    FileBytes bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::size_t>(st.st_size) >= PARALLEL_READ_MIN) {
        const auto size = static_cast<std::size_t>(st.st_size);
        std::unique_ptr<char[]> data(new (std::nothrow) char[size]);
        if (data) {
            MemoryAdvice::PreferHugePages(data.get(), size);
            unsigned threads = PieceThreads();
            threads = static_cast<unsigned>(std::clamp<std::size_t>(size / READ_PIECE_MIN, 1, threads));
            const std::size_t piece = (size + threads - 1) / threads;
            std::atomic<bool> ok{true};
            auto work = [&](unsigned k) {
                std::size_t from = k * piece, to = std::min(size, from + piece);
                while (from < to) {
                    ssize_t n = ::pread(fd, data.get() + from, to - from, static_cast<off_t>(from));
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) {
                        ok = false;
                        return;
                    }
                    from += static_cast<std::size_t>(n);
                }
            };
            RunPieces(threads, work);
            char extra;
            // A file that grew meanwhile has more to read: the one-thread read takes it whole.
            if (ok && ::pread(fd, &extra, 1, static_cast<off_t>(size)) == 0) {
                bytes.data = std::move(data);
                bytes.size = size;
            }
        }
    }
    ::close(fd);
    return bytes;
#else
    (void)path;
    return {};
#endif
}

// Reads, decrypts and parses a file; the file text is freed before parsing so that the
// peak memory holds the plain text and the records, not the Base64 text as well.
template <class T>
Eng::Status FromFile(const std::filesystem::path& path, T& out) {
    std::string plain;
    if (FileBytes bytes = ReadLargeFile(path); bytes.data) {
        if (auto st = AesEncryptUtil::DecryptToBuffer(std::string_view(bytes.data.get(), bytes.size),
                                                      AesEncryptUtil::Key, plain, RecordJson::PADDING);
            !st)
            return Eng::Fail(path.string() + ": " + st.error());
    } else {
        auto text = PackageReader::ReadText(path);
        if (!text) return Eng::Fail(text.error());
        if (auto st = AesEncryptUtil::DecryptToBuffer(*text, AesEncryptUtil::Key, plain, RecordJson::PADDING);
            !st)
            return Eng::Fail(path.string() + ": " + st.error());
    }
    if (auto st = PackageReader::ParsePlain(plain, out); !st)
        return Eng::Fail(path.string() + ": " + st.error());
    return {};
}
template <class T>
Eng::Result<std::shared_ptr<T>> SharedFromFile(const std::filesystem::path& path) {
    auto record = std::make_shared<T>();
    if (auto st = FromFile(path, *record); !st) return Eng::Fail(st.error());
    return record;
}
template <class T>
Eng::Result<T> ValueFromFile(const std::filesystem::path& path) {
    T value{};
    if (auto st = FromFile(path, value); !st) return Eng::Fail(st.error());
    return value;
}
template <class T, class R>
bool Load(const std::filesystem::path& path, T& target, R result) {
    if (!result) {
        DataLog::Error(result.error());
        return false;
    }
    target = std::move(result).value();
    return true;
}
}  // namespace

Eng::Result<std::shared_ptr<JGameDataMaps>> PackageReader::ParseBaseData(std::string_view t) {
    return ParseShared<JGameDataMaps>(t);
}
Eng::Result<std::shared_ptr<JReadDataMaps>> PackageReader::ParseReadData(std::string_view t) {
    return ParseShared<JReadDataMaps>(t);
}
Eng::Result<ChapterContent> PackageReader::ParseChapterContent(std::string_view t) {
    return ParseValue<ChapterContent>(t);
}
Eng::Result<JPackConfigInfo> PackageReader::ParseConfig(std::string_view t) {
    return ParseValue<JPackConfigInfo>(t);
}

Eng::Result<std::string> PackageReader::ReadText(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Eng::Fail("cannot open " + path.string());
    std::string text;
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    // Read straight into the string; a file that grows meanwhile is read to its end below.
    std::size_t have = 0;
    if (!ec && size > 0) {
        text.reserve(static_cast<std::size_t>(size));
        MemoryAdvice::PreferHugePages(text.data(), text.capacity());
        text.resize(static_cast<std::size_t>(size));
        have = std::fread(text.data(), 1, text.size(), f);
        text.resize(have);
    }
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return Eng::Fail("cannot read " + path.string());
    return text;
}

Eng::Result<std::shared_ptr<JGameDataMaps>> PackageReader::ReadBaseData(const std::filesystem::path& path) {
    return SharedFromFile<JGameDataMaps>(path);
}
Eng::Result<std::shared_ptr<JReadDataMaps>> PackageReader::ReadReadData(const std::filesystem::path& path) {
    return SharedFromFile<JReadDataMaps>(path);
}
Eng::Result<ChapterContent> PackageReader::ReadChapterContent(const std::filesystem::path& path) {
    return ValueFromFile<ChapterContent>(path);
}
Eng::Result<JPackConfigInfo> PackageReader::ReadConfig(const std::filesystem::path& path) {
    return ValueFromFile<JPackConfigInfo>(path);
}

bool PackageReader::LoadBaseData(const std::filesystem::path& path, std::shared_ptr<JGameDataMaps>& target) {
    return Load(path, target, ReadBaseData(path));
}
bool PackageReader::LoadReadData(const std::filesystem::path& path, std::shared_ptr<JReadDataMaps>& target) {
    return Load(path, target, ReadReadData(path));
}
bool PackageReader::LoadChapterContent(const std::filesystem::path& path, ChapterContent& target) {
    return Load(path, target, ReadChapterContent(path));
}
bool PackageReader::LoadConfig(const std::filesystem::path& path, JPackConfigInfo& target) {
    return Load(path, target, ReadConfig(path));
}

}  // namespace Qel
