// Eng::ZipReader: reads a ZIP archive (stored and deflated entries) from a file or from
// memory. Damaged or truncated archives give errors, never crashes; extraction refuses
// the whole archive when any entry name would leave the target directory.
//
// Thread-safety: one reader is used by one thread at a time; extraction may run on a
// worker thread (its progress callback is then called on that thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace Eng {

// One entry of the archive's central directory.
struct ZipEntry {
    std::string name;             // the stored name, "/" separated; directories end in "/"
    uint64_t size = 0;            // uncompressed size in bytes
    uint64_t compressedSize = 0;  // size inside the archive
    uint32_t crc = 0;             // CRC-32 of the uncompressed data
    bool isDirectory = false;     // the name ends in "/"
    bool deflated = false;        // compressed with deflate (else stored)
};

class ZipReader {
public:
    // Opens the archive file; the error names the file and what is wrong with it.
    static Result<ZipReader> Open(const std::filesystem::path& file);
    // Opens an archive held in memory (the reader keeps the bytes).
    static Result<ZipReader> OpenMemory(std::string bytes);

    ZipReader(ZipReader&&) noexcept;
    ZipReader& operator=(ZipReader&&) noexcept;
    ~ZipReader();

    // Entries in archive order.
    const std::vector<ZipEntry>& Entries() const;
    // Index of the entry with exactly this name; -1 when absent.
    int Find(std::string_view name) const;
    // The whole uncompressed content of one entry, refused when larger than maxBytes.
    Result<std::string> Read(std::string_view name, uint64_t maxBytes = 512ull << 20) const;
    Result<std::string> ReadAt(int index, uint64_t maxBytes = 512ull << 20) const;

    // Progress of an extraction: fraction 0..1 of the archive's data handled so far.
    using Progress = std::function<void(float fraction)>;
    // Writes every entry under `root` (which must exist), in archive order, creating the
    // directories entries need and overwriting existing files. Every name is checked with
    // ConfinedPath before anything is written; one bad name refuses the archive. `cancel`,
    // when given, is read between chunks and stops the extraction with an error.
    Status ExtractAll(const std::filesystem::path& root, const Progress& onProgress = {},
                      const std::atomic<bool>* cancel = nullptr) const;

    // Size of the copy buffer used when extracting.
    static constexpr size_t CHUNK_BYTES = 40960;

private:
    struct Impl;
    explicit ZipReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> mImpl;  // libzip handle, the in-memory bytes, the entry list
};

}  // namespace Eng
