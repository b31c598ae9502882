// ZipWriter over libzip with everything that could vary pinned down: the DOS timestamp,
// Unix permissions 0644/0755 in the external attributes, deflate level 9, entry order.
#include "engine/io/ZipWriter.h"

#include <sys/stat.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <system_error>

#include "engine/io/Files.h"

namespace fs = std::filesystem;

namespace Eng {

// Builds a ZIP through a libzip handle that lives in Impl from Create to Finish. Each Add method
// checks that the handle is still there, vets the name, looks it up in the shared name set and
// hands libzip a source or a directory; both file methods meet in AddSource, and Pin then fixes
// time and permissions. Entry data is read only when Finish closes the archive. Finish clears the
// handle whether it succeeds or fails, so later calls are refused and the destructor discards only
// an archive that was never finished.
struct ZipWriter::Impl {
    zip_t* zip = nullptr;         // the archive being built
    fs::path file;                // where Finish writes it
    std::set<std::string> names;  // names added so far (duplicates are refused)

    ~Impl() {
        // zip_discard drops the handle without writing, so the file at the target path stays as it
        // was.
        if (zip) zip_discard(zip);
    }
};

namespace {

Status CheckName(std::string_view name) {
    // Has to come first, because front() on an empty view is undefined. The next test refuses
    // absolute names, backslashes and a colon in second place, as in "C:x".
    if (name.empty()) return Fail("refused an empty entry name");
    if (name.front() == '/' || name.find('\\') != std::string_view::npos ||
        (name.size() >= 2 && name[1] == ':')) {
        return Fail("refused entry name " + std::string(name) + ": names are relative and use '/'");
    }
    size_t start = 0;
    // Walks the parts between slashes, so only a whole part equal to ".." is refused: "a/../b"
    // fails, "a..b" passes. With "a/" the second pass starts at 2, equal to the size, sees an
    // empty part and ends the loop.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part == "..") return Fail("refused entry name with '..': " + std::string(name));
        start = end + 1;
    }
    return {};
}

Status Pin(zip_t* zip, zip_int64_t index, bool directory, std::string_view name) {
    auto u = static_cast<zip_uint64_t>(index);
    // The Unix mode, file type included, goes into the upper 16 bits of the external attributes: a
    // file has 0100644 octal, or 0x81A4, stored as 0x81A40000.
    zip_uint32_t mode = directory ? (S_IFDIR | 0755) : (S_IFREG | 0644);
    if (zip_file_set_dostime(zip, u, ZipWriter::DOS_TIME, ZipWriter::DOS_DATE, 0) != 0 ||
        zip_file_set_external_attributes(zip, u, 0, ZIP_OPSYS_UNIX, mode << 16) != 0) {
        return Fail("cannot set the attributes of " + std::string(name) + ": " + zip_strerror(zip));
    }
    return {};
}

}  // namespace

ZipWriter::ZipWriter(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it. A
// moved-from writer has a null mImpl, which the Add methods and Finish test for.
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() = default;

Result<ZipWriter> ZipWriter::Create(const fs::path& file) {
    auto impl = std::make_unique<Impl>();
    impl->file = file;
    int code = 0;
    // TRUNCATE: an existing file is only replaced when zip_close succeeds (libzip writes a
    // temporary file beside it and renames it).
    impl->zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!impl->zip) {
        // Without a handle the reason is only in code, so it goes through a temporary zip_error_t;
        // the text is copied out before zip_error_fini releases it.
        zip_error_t err;
        zip_error_init_with_code(&err, code);
        std::string text = zip_error_strerror(&err);
        zip_error_fini(&err);
        return Fail("cannot create archive " + file.string() + ": " + text);
    }
    return ZipWriter(std::move(impl));
}

Status ZipWriter::AddFile(std::string_view name, std::string_view bytes, bool deflate) {
    if (!mImpl || !mImpl->zip) return Fail("archive already finished");
    if (Status s = CheckName(name); !s) return s;
    std::string key(name);
    if (mImpl->names.count(key)) return Fail("duplicate entry name " + key);
    // libzip reads the data when the archive is written; it owns (and frees) this copy.
    void* copy = std::malloc(bytes.empty() ? 1 : bytes.size());
    // Null means a real failure here: an empty file still asks for one byte, since malloc(0) may
    // return null.
    if (!copy) return Fail("out of memory adding " + key);
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    zip_source_t* src = zip_source_buffer(mImpl->zip, copy, bytes.size(), 1);
    if (!src) {
        std::free(copy);
        return Fail("cannot add " + key + ": " + zip_strerror(mImpl->zip));
    }
    return AddSource(key, src, deflate);
}

Status ZipWriter::AddFileFromDisk(std::string_view name, const fs::path& source, bool deflate) {
    if (!mImpl || !mImpl->zip) return Fail("archive already finished");
    if (Status s = CheckName(name); !s) return s;
    std::string key(name);
    if (mImpl->names.count(key)) return Fail("duplicate entry name " + key);
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) return Fail("cannot add " + key + ": no file " + source.string());
    // Start 0 with length -1 selects the whole file.
    zip_source_t* src = zip_source_file(mImpl->zip, source.c_str(), 0, -1);
    if (!src) return Fail("cannot add " + key + " from " + source.string() + ": " + zip_strerror(mImpl->zip));
    return AddSource(key, src, deflate);
}

Status ZipWriter::AddSource(std::string key, zip_source* src, bool deflate) {
    zip_int64_t index = zip_file_add(mImpl->zip, key.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A failed zip_file_add leaves src with the caller; after success the archive owns it, so
        // the later error returns must not free it.
        zip_source_free(src);
        return Fail("cannot add " + key + ": " + zip_strerror(mImpl->zip));
    }
    auto u = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(mImpl->zip, u, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, deflate ? 9 : 0) !=
        0) {
        return Fail("cannot set the compression of " + key + ": " + zip_strerror(mImpl->zip));
    }
    if (Status s = Pin(mImpl->zip, index, false, key); !s) return s;
    mImpl->names.insert(std::move(key));
    return {};
}

Status ZipWriter::AddDirectory(std::string_view name) {
    if (!mImpl || !mImpl->zip) return Fail("archive already finished");
    if (Status s = CheckName(name); !s) return s;
    std::string key(name);
    // "art" and "art/" become the same key, so adding both as directories is refused as a
    // duplicate. back() relies on CheckName having refused an empty name.
    if (key.back() != '/') key += '/';
    if (mImpl->names.count(key)) return Fail("duplicate entry name " + key);
    zip_int64_t index = zip_dir_add(mImpl->zip, key.c_str(), ZIP_FL_ENC_UTF_8);
    if (index < 0) return Fail("cannot add directory " + key + ": " + zip_strerror(mImpl->zip));
    if (Status s = Pin(mImpl->zip, index, true, key); !s) return s;
    mImpl->names.insert(std::move(key));
    return {};
}

Status ZipWriter::Finish() {
    if (!mImpl || !mImpl->zip) return Fail("archive already finished");
    if (mImpl->names.empty()) {
        // libzip writes nothing for an empty archive; write the bare end record ourselves.
        zip_discard(mImpl->zip);
        mImpl->zip = nullptr;
        // The other 18 bytes are zero-filled, and the explicit size passes them on; read as a C
        // string the data would stop at the first zero.
        static const char EMPTY[22] = {'P', 'K', 5, 6};
        return WriteFileAtomic(mImpl->file, std::string_view(EMPTY, sizeof EMPTY));
    }
    if (zip_close(mImpl->zip) != 0) {
        // zip_close frees the handle only on success. After a failure the message is copied first,
        // as it belongs to the handle, and then the handle is discarded.
        std::string why = zip_strerror(mImpl->zip);
        zip_discard(mImpl->zip);
        mImpl->zip = nullptr;
        return Fail("cannot write archive " + mImpl->file.string() + ": " + why);
    }
    mImpl->zip = nullptr;
    return {};
}

}  // namespace Eng
