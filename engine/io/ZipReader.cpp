// ZipReader over libzip: the archive is opened with consistency checks so a damaged or
// truncated file fails at Open; every read checks libzip's result (and so the CRC).
#include "engine/io/ZipReader.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/io/Files.h"
#include "engine/io/Paths.h"

namespace fs = std::filesystem;

namespace Eng {

// Kept behind a pointer so that moving a ZipReader leaves bytes at the same address, which libzip
// reads from for as long as the archive is open. Entries has the same order as libzip's own index,
// so one number serves for both.
struct ZipReader::Impl {
    zip_t* zip = nullptr;           // the open archive
    std::string bytes;              // the archive's data when opened from memory
    std::string label;              // file name or "archive in memory", for errors
    std::vector<ZipEntry> entries;  // central directory, in archive order

    ~Impl() {
        // Closes the archive without writing anything. The destructor body runs before the members
        // are destroyed, so bytes is still there for libzip.
        if (zip) zip_discard(zip);
    }

    // Fills `entries` from the central directory.
    Status ReadEntries() {
        zip_int64_t count = zip_get_num_entries(zip, 0);
        if (count < 0) return Fail(label + ": cannot read the entry list");
        entries.reserve(static_cast<size_t>(count));
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            // libzip marks in valid which fields it could fill, and a field without its bit must
            // not be read. A missing name fails the whole archive, while a missing size, checksum
            // or method falls back to 0 or false.
            if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
                !(st.valid & ZIP_STAT_NAME)) {
                return Fail(label + ": damaged entry " + std::to_string(i) + ": " + zip_strerror(zip));
            }
            ZipEntry e;
            e.name = st.name;
            e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
            e.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
            e.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
            // ZIP marks a directory by a slash at the end of its name.
            e.isDirectory = !e.name.empty() && e.name.back() == '/';
            e.deflated = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE;
            entries.push_back(std::move(e));
        }
        return {};
    }
};

namespace {

struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

// zip_open reports only a number, so a temporary error object is needed to get its text, which is
// copied before the object is released.
std::string OpenError(int code) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    std::string text = zip_error_strerror(&err);
    zip_error_fini(&err);
    return text;
}

// True for names that only restate the archive's root ("./", "/" ...): nothing to create.
bool NamesRootOnly(std::string_view name) {
    // A name with ".." is left for ConfinedPath to judge, so ExtractAll does not skip it silently.
    if (name.find("..") != std::string_view::npos) return false;
    return name.find_first_not_of("./\\") == std::string_view::npos;
}

}  // namespace

ZipReader::ZipReader(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;
// Defined here, like the moves above, because unique_ptr needs the complete Impl to destroy it.
ZipReader::~ZipReader() = default;

Result<ZipReader> ZipReader::Open(const fs::path& file) {
    auto impl = std::make_unique<Impl>();
    impl->label = file.string();
    int code = 0;
    impl->zip = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!impl->zip) return Fail("cannot open archive " + impl->label + ": " + OpenError(code));
    // On this early return impl is destroyed and closes the archive.
    if (Status s = impl->ReadEntries(); !s) return Fail(s.error());
    return ZipReader(std::move(impl));
}

Result<ZipReader> ZipReader::OpenMemory(std::string bytes) {
    auto impl = std::make_unique<Impl>();
    impl->label = "archive in memory";
    impl->bytes = std::move(bytes);
    // libzip takes an empty buffer for a new, empty archive; a download is never that.
    if (impl->bytes.size() < 22) return Fail("cannot open " + impl->label + ": Not a zip archive");
    zip_error_t err;
    zip_error_init(&err);
    // The 0 tells libzip not to free the buffer. It does not copy it either, so the bytes must
    // already be in their final place in impl.
    zip_source_t* src = zip_source_buffer_create(impl->bytes.data(), impl->bytes.size(), 0, &err);
    if (!src) {
        std::string text = zip_error_strerror(&err);
        zip_error_fini(&err);
        return Fail("cannot open " + impl->label + ": " + text);
    }
    impl->zip = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!impl->zip) {
        std::string text = zip_error_strerror(&err);
        zip_error_fini(&err);
        // Only a successful open takes over the source; after a failure it still belongs to this
        // function.
        zip_source_free(src);
        return Fail("cannot open " + impl->label + ": " + text);
    }
    zip_error_fini(&err);
    if (Status s = impl->ReadEntries(); !s) return Fail(s.error());
    return ZipReader(std::move(impl));
}

const std::vector<ZipEntry>& ZipReader::Entries() const {
    return mImpl->entries;
}

// The comparison is exact, including case, and the first of several entries with the same name
// wins.
int ZipReader::Find(std::string_view name) const {
    for (size_t i = 0; i < mImpl->entries.size(); ++i) {
        if (mImpl->entries[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

Result<std::string> ZipReader::Read(std::string_view name, uint64_t maxBytes) const {
    int index = Find(name);
    if (index < 0) return Fail(mImpl->label + ": no entry named " + std::string(name));
    return ReadAt(index, maxBytes);
}

Result<std::string> ZipReader::ReadAt(int index, uint64_t maxBytes) const {
    if (index < 0 || static_cast<size_t>(index) >= mImpl->entries.size()) {
        return Fail(mImpl->label + ": no entry " + std::to_string(index));
    }
    const ZipEntry& e = mImpl->entries[static_cast<size_t>(index)];
    // The declared size is checked before the buffer is allocated, so an oversized entry costs no
    // memory.
    if (e.size > maxBytes) {
        return Fail(mImpl->label + ": entry " + e.name + " is larger than " + std::to_string(maxBytes) +
                    " bytes");
    }
    ZipFile f(zip_fopen_index(mImpl->zip, static_cast<zip_uint64_t>(index), 0));
    if (!f) return Fail(mImpl->label + ": cannot open entry " + e.name + ": " + zip_strerror(mImpl->zip));
    std::string out;
    out.resize(static_cast<size_t>(e.size));
    zip_uint64_t got = 0;
    // zip_fread may deliver less than was asked for, so it is repeated until the declared size is
    // reached or the data ends.
    while (got < e.size) {
        zip_int64_t n = zip_fread(f.get(), out.data() + got, e.size - got);
        if (n < 0)
            return Fail(mImpl->label + ": damaged entry " + e.name + ": " + zip_file_strerror(f.get()));
        if (n == 0) break;
        got += static_cast<zip_uint64_t>(n);
    }
    // Reading past the declared size makes libzip verify the CRC of the whole entry.
    char extra;
    zip_int64_t tail = zip_fread(f.get(), &extra, 1);
    if (tail < 0) return Fail(mImpl->label + ": damaged entry " + e.name + ": " + zip_file_strerror(f.get()));
    // With a declared size of 10, data that ends after 7 bytes fails on got, and an eleventh byte
    // fails on tail.
    if (got != e.size || tail > 0)
        return Fail(mImpl->label + ": entry " + e.name + " does not match its size");
    return out;
}

// Works in two passes: the first turns each name into a target path, the second creates
// directories and writes files in archive order. Existing files are overwritten. Files written
// before a failure or a cancellation stay in root, so the caller has to deal with them.
Status ZipReader::ExtractAll(const fs::path& root, const Progress& onProgress,
                             const std::atomic<bool>* cancel) const {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return Fail("target directory " + root.string() + " does not exist");
    const auto& entries = mImpl->entries;

    // Every name is checked before anything is written: a hostile archive writes nothing.
    std::vector<fs::path> targets(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        // The target stays empty for such an entry, and the writing loop skips it.
        if (entries[i].isDirectory && NamesRootOnly(entries[i].name)) continue;
        auto target = ConfinedPath(root, entries[i].name);
        if (!target) return Fail(mImpl->label + ": refused archive: " + target.error());
        targets[i] = std::move(target.value());
    }

    // Progress is measured in compressed bytes. With entries of 300 and 100 bytes, finishing the
    // first reports 300 / 400 = 0.75.
    uint64_t total = 0;
    for (const auto& e : entries) total += e.compressedSize;
    uint64_t done = 0;
    auto report = [&](uint64_t extra) {
        // An archive whose entries are all empty has a total of 0; the division is avoided and
        // only the final 1 is reported.
        if (!onProgress || total == 0) return;
        float f = static_cast<float>(static_cast<double>(done + extra) / static_cast<double>(total));
        onProgress(std::min(f, 0.999f));  // 1 only once everything is written
    };

    std::vector<char> buf(CHUNK_BYTES);
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& e = entries[i];
        if (cancel && cancel->load()) return Fail(mImpl->label + ": extraction cancelled");
        if (targets[i].empty()) continue;
        if (e.isDirectory) {
            fs::create_directories(targets[i], ec);
            if (ec) return Fail("cannot create directory " + targets[i].string() + ": " + ec.message());
            done += e.compressedSize;
            report(0);
            continue;
        }
        // An archive need not list its directories, or may list them after their files, so the
        // parent is created here.
        if (targets[i].has_parent_path()) {
            fs::create_directories(targets[i].parent_path(), ec);
            if (ec)
                return Fail("cannot create directory " + targets[i].parent_path().string() + ": " +
                            ec.message());
        }
        ZipFile f(zip_fopen_index(mImpl->zip, i, 0));
        if (!f) return Fail(mImpl->label + ": cannot open entry " + e.name + ": " + zip_strerror(mImpl->zip));
        // Each file is created with mode 0644, reduced by the umask; permissions recorded in the
        // archive are not applied. O_CLOEXEC keeps the descriptor out of programs started
        // meanwhile.
        int fd = ::open(targets[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return Fail("cannot write " + targets[i].string() + ": " + std::strerror(errno));
        uint64_t written = 0;
        uint64_t lastReport = 0;
        for (;;) {
            // Checked for each chunk, so a large entry can be cancelled midway. The descriptor is
            // a plain int, so every early return inside this loop has to close it.
            if (cancel && cancel->load()) {
                ::close(fd);
                return Fail(mImpl->label + ": extraction cancelled");
            }
            zip_int64_t n = zip_fread(f.get(), buf.data(), buf.size());
            if (n < 0) {
                std::string why = zip_file_strerror(f.get());
                ::close(fd);
                return Fail(mImpl->label + ": damaged entry " + e.name + ": " + why);
            }
            if (n == 0) break;
            if (!WriteAll(fd, std::string_view(buf.data(), static_cast<size_t>(n)))) {
                // The text is taken before close, which may change errno.
                std::string why = std::strerror(errno);
                ::close(fd);
                return Fail("cannot write " + targets[i].string() + ": " + why);
            }
            written += static_cast<uint64_t>(n);
            // Large entries report as they go, about every megabyte.
            if (e.size > 0 && written - lastReport >= (1u << 20)) {
                lastReport = written;
                // Scales the compressed size by the part written: 4 MB of a 16 MB entry that takes
                // 8 MB in the archive count as 2 MB. The product is formed as a double and cannot
                // overflow an integer.
                report(static_cast<uint64_t>(static_cast<double>(e.compressedSize) * written / e.size));
            }
        }
        // Some file systems report a failed write only at close, so its result decides whether the
        // file counts as written.
        if (::close(fd) != 0)
            return Fail("cannot write " + targets[i].string() + ": " + std::strerror(errno));
        // The loop above read to the end of the data, where libzip checks the CRC; this adds the
        // check of the length.
        if (written != e.size) return Fail(mImpl->label + ": entry " + e.name + " does not match its size");
        done += e.compressedSize;
        report(0);
    }
    if (onProgress) onProgress(1.0f);
    return {};
}

}  // namespace Eng
