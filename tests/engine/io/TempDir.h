// A fresh temporary directory per test, removed with everything in it afterwards. Every
// test that needs files on disk makes its own (mkdtemp names it), so runs in parallel or
// one after another on the same machine never share or leave a file.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace Eng::Test {

class TempDir {
public:
    // `name` tells the owner in the directory's name: "qel-<name>-XXXXXX".
    explicit TempDir(const std::string& name = "io") {
        std::string tmpl = (std::filesystem::temp_directory_path() / ("qel-" + name + "-XXXXXX")).string();
        mPath = ::mkdtemp(tmpl.data()) ? std::filesystem::path(tmpl) : std::filesystem::path();
    }
    ~TempDir() {
        std::error_code ec;
        if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return mPath; }
    std::filesystem::path operator/(const std::filesystem::path& rel) const { return mPath / rel; }

private:
    std::filesystem::path mPath;  // the directory; empty when it could not be made
};

}  // namespace Eng::Test
