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
// Writes `bytes` to `path` (created or truncated) without syncing: for a fresh folder that
// is synced once as a whole (SyncFileSystem) before it is put in place. A failure leaves a
// partial file, so never use it on a file that must survive.
Status WriteFile(const std::filesystem::path& path, std::string_view bytes);
// Flushes everything written to the filesystem holding `path` (one syncfs on Linux, a
// full sync elsewhere): one call instead of a sync per file of a large folder.
Status SyncFileSystem(const std::filesystem::path& path);
// Makes the names in directory `dir` durable (renames, new entries).
Status SyncDir(const std::filesystem::path& dir);
// Puts the directory `fresh` where `target` is and leaves the previous `target` (when there
// was one) at the path `fresh` had, for the caller to remove. Atomic where the filesystem
// exchanges two names in one step (renameat2 RENAME_EXCHANGE); elsewhere `target` is moved
// aside first and moved back when `fresh` cannot take its place.
Status ReplaceDir(const std::filesystem::path& fresh, const std::filesystem::path& target);
// Writes all of `bytes` to the open descriptor, retrying short writes and interruptions.
// False with errno set on failure.
bool WriteAll(int fd, std::string_view bytes);
// Creates the directory and its missing parents; fine when it exists.
Status EnsureDir(const std::filesystem::path& dir);

}  // namespace Eng
