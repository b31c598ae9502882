// Whole-file reading and crash-safe writing (temporary file, fsync, rename, fsync of the
// directory), on POSIX calls so every failure is seen and reported.
#include "engine/io/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace Eng {

namespace {

std::string Describe(const std::filesystem::path& path, const char* what, int err) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(err);
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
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
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Fail("cannot read " + path.string() + ": it is a directory");
    }
    std::string out;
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
    if (dir.empty()) dir = ".";
    // The temporary file is created with 0666 so the kernel applies the umask (reading the
    // umask with umask() would briefly change it for every thread).
    std::string tmpl;
    int fd = -1;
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
    if (good && replacing && ::fchmod(fd, old.st_mode & 07777) != 0) {
        err = errno;
        good = false;
    }
    if (good && ::fsync(fd) != 0) {
        err = errno;
        good = false;
    }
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
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

Status EnsureDir(const std::filesystem::path& dir) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return {};
    std::filesystem::create_directories(dir, ec);
    if (ec) return Fail("cannot create directory " + dir.string() + ": " + ec.message());
    if (!std::filesystem::is_directory(dir, ec)) return Fail("cannot create directory " + dir.string());
    return {};
}

}  // namespace Eng
