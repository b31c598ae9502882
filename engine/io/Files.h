// Whole-file reading and crash-safe writing. WriteFileAtomic never leaves a half-written
// file: the old content stays until the new one is complete on disk.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace Eng {

// The file's bytes; an error naming the path when it cannot be opened or read.
Result<std::string> ReadFile(const std::filesystem::path& path);
// Writes `bytes` to a temporary file in the same directory, syncs it, renames it over
// `path` and syncs the directory. On any failure (full disk included) the previous file
// is untouched and the temporary file is removed.
Status WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);
// Writes all of `bytes` to the open descriptor, retrying short writes and interruptions.
// False with errno set on failure.
bool WriteAll(int fd, std::string_view bytes);
// Creates the directory and its missing parents; fine when it exists.
Status EnsureDir(const std::filesystem::path& dir);

}  // namespace Eng
