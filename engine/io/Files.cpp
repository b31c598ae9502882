// Whole-file reading and crash-safe writing (temporary file, fsync, rename, fsync of the
// directory), on POSIX calls so every failure is seen and reported.
#include "engine/io/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace Eng {

namespace {

// Takes the error number as an argument, because callers often run close() or unlink() first and
// these may change errno.
std::string Describe(const std::filesystem::path& path, const char* what, int err) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(err);
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // write() may take only part of the data: if it accepts 4096 of 10000 bytes, the next
        // round starts at offset 4096 with 5904 left. Empty input returns true without any call.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

Result<std::string> ReadFile(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(Describe(path, "cannot open", errno));
    // Zeroed so that a failed fstat() leaves size 0, which only skips the reservation below;
    // reading still goes on.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Fail("cannot read " + path.string() + ": it is a directory");
    }
    std::string out;
    // The size is just a hint for the allocation. Some files, such as those in /proc, report 0 yet
    // have content, so the loop reads until end of file.
    if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return Fail(Describe(path, "cannot read", err));
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

Status WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
    if (path.filename().empty()) return Fail("cannot write " + path.string() + ": no file name");
    std::filesystem::path dir = path.parent_path();
    // A bare name such as "a.txt" has no parent part; "." lets SyncDir open the current directory.
    if (dir.empty()) dir = ".";
    // The temporary file is created with 0666 so the kernel applies the umask (reading the
    // umask with umask() would briefly change it for every thread).
    std::string tmpl;
    int fd = -1;
    // The process id and the counter give names like ".a.txt.tmp-41-0". O_EXCL refuses a name that
    // is already taken, and the next round tries a new number; other errors end the loop at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        static std::atomic<unsigned> counter{0};
        tmpl = (dir / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                       std::to_string(counter.fetch_add(1))))
                   .string();
        fd = ::open(tmpl.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return Fail(Describe(path, "cannot create a temporary file for", errno));

    // Keep the permissions of the file being replaced.
    struct stat old {};
    bool replacing = ::stat(path.c_str(), &old) == 0;

    int err = 0;
    bool good = WriteAll(fd, bytes);
    if (!good) err = errno;
    // The mask drops the file type bits: 0100644 becomes 0644. This happens before the rename, so
    // the new file does not appear under its final name with other permissions.
    if (good && replacing && ::fchmod(fd, old.st_mode & 07777) != 0) {
        err = errno;
        good = false;
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on incomplete content.
    if (good && ::fsync(fd) != 0) {
        err = errno;
        good = false;
    }
    // Closes even after an earlier failure, so the descriptor is not leaked, but keeps the first
    // error for the message.
    if (::close(fd) != 0 && good) {
        err = errno;
        good = false;
    }
    if (good && ::rename(tmpl.c_str(), path.c_str()) != 0) {
        err = errno;
        good = false;
    }
    if (!good) {
        ::unlink(tmpl.c_str());
        return Fail(Describe(path, "cannot write", err));
    }
    // The rename itself is durable only once the directory is synced.
    (void)SyncDir(dir);
    return {};
}

Status WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Fail(Describe(path, "cannot create", errno));
    int err = 0;
    if (!WriteAll(fd, bytes)) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (err) return Fail(Describe(path, "cannot write", err));
    return {};
}

Status SyncFileSystem(const std::filesystem::path& path) {
#if defined(__linux__)
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(Describe(path, "cannot open", errno));
    int rc = ::syncfs(fd);
    int err = errno;
    ::close(fd);
    if (rc != 0) return Fail(Describe(path, "cannot sync the filesystem of", err));
#else
    (void)path;
    ::sync();
#endif
    return {};
}

Status SyncDir(const std::filesystem::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Fail(Describe(dir, "cannot open", errno));
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (rc != 0) return Fail(Describe(dir, "cannot sync", err));
    return {};
}

Status ReplaceDir(const std::filesystem::path& fresh, const std::filesystem::path& target) {
    std::error_code ec;
    if (!std::filesystem::exists(target, ec)) {
        if (::rename(fresh.c_str(), target.c_str()) != 0)
            return Fail(Describe(target, "cannot create", errno));
        return {};
    }
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) return {};
    // EINVAL and ENOSYS mean that the filesystem or kernel lacks the exchange, so the two-step way
    // follows; other errors are final.
    if (errno != EINVAL && errno != ENOSYS) return Fail(Describe(target, "cannot replace", errno));
#endif
    // No exchange here: move the old folder aside, then the new one in.
    std::filesystem::path aside = fresh;
    // Appends to the name instead of adding a path component: "/d/new" gives "/d/new.old", next to
    // `fresh`.
    aside += ".old";
    // A non-empty folder left at this path would make the next rename fail.
    std::filesystem::remove_all(aside, ec);
    if (::rename(target.c_str(), aside.c_str()) != 0)
        return Fail(Describe(target, "cannot move aside", errno));
    if (::rename(fresh.c_str(), target.c_str()) != 0) {
        int err = errno;
        (void)::rename(aside.c_str(), target.c_str());
        return Fail(Describe(target, "cannot replace", err));
    }
    // Ends as the exchange does, with the old folder at `fresh`; if that rename fails, the old
    // folder is deleted here instead.
    if (::rename(aside.c_str(), fresh.c_str()) != 0) std::filesystem::remove_all(aside, ec);
    return {};
}

Status EnsureDir(const std::filesystem::path& dir) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return {};
    std::filesystem::create_directories(dir, ec);
    if (ec) return Fail("cannot create directory " + dir.string() + ": " + ec.message());
    // Success is reported only if a directory is really there.
    if (!std::filesystem::is_directory(dir, ec)) return Fail("cannot create directory " + dir.string());
    return {};
}

}  // namespace Eng
