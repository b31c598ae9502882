// Eng::ZipWriter: builds a ZIP archive whose bytes depend only on what was added: entries
// in the order given, one fixed timestamp, fixed permissions, fixed compression level.
// The content compiler uses it so the same sources give the same archive.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

struct zip_source;

namespace Eng {

class ZipWriter {
public:
    // Starts a new archive at `file` (replacing it only when Finish succeeds).
    static Result<ZipWriter> Create(const std::filesystem::path& file);

    ZipWriter(ZipWriter&&) noexcept;
    ZipWriter& operator=(ZipWriter&&) noexcept;
    // Discards an archive that was not finished.
    ~ZipWriter();

    // Adds a file entry with these bytes, deflated or stored. Names use "/" and must be
    // relative without ".." components; duplicates are refused.
    Status AddFile(std::string_view name, std::string_view bytes, bool deflate = true);
    // Adds a file entry whose bytes are read from `source` when the archive is written
    // (large assets are never held in memory). The file must stay until Finish.
    Status AddFileFromDisk(std::string_view name, const std::filesystem::path& source, bool deflate = true);
    // Adds a directory entry ("/" is appended when missing).
    Status AddDirectory(std::string_view name);
    // Writes the archive and closes it.
    Status Finish();

    // DOS date and time written into every entry: 1980-01-01 00:00:00.
    static constexpr unsigned short DOS_DATE = (0 << 9) | (1 << 5) | 1;
    static constexpr unsigned short DOS_TIME = 0;

private:
    struct Impl;
    explicit ZipWriter(std::unique_ptr<Impl> impl);
    Status AddSource(std::string key, zip_source* src, bool deflate);
    std::unique_ptr<Impl> mImpl;  // libzip handle and target path
};

}  // namespace Eng
