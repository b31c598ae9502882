// PackageReader: reads the encrypted story files (data packages, chapter content files,
// "config.json"): file -> Base64 decode -> AES decrypt (data key) -> JSON -> records. Any
// failure (missing file, empty, truncated, not Base64, other key, not JSON) is an error
// result; the Load forms log it and keep the caller's previous state.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"
#include "src/data/AesEncryptUtil.h"
#include "src/data/JConInfo.h"
#include "src/data/JGameDataMaps.h"
#include "src/data/JPackConfigInfo.h"
#include "src/data/JReadDataMaps.h"
#include "src/data/RecordJson.h"

namespace Qel {

using ChapterContent = std::vector<std::shared_ptr<JConInfo>>;

class PackageReader {
public:
    // Decrypts the encrypted text of a file and parses it into a fresh record that replaces
    // `out` on success (`out` is left as it was on failure). An empty plain text holds no
    // record and fails.
    template <class T>
    static Eng::Status ParseEncrypted(std::string_view fileText, T& out,
                                      std::string_view key = AesEncryptUtil::Key) {
        std::string plain;
        if (auto st = AesEncryptUtil::DecryptToBuffer(fileText, key, plain, RecordJson::PADDING); !st)
            return st;
        return ParsePlain(plain, out);
    }
    // Parses a decrypted buffer (freed once parsed) that has RecordJson::PADDING spare bytes
    // of capacity.
    template <class T>
    static Eng::Status ParsePlain(std::string& plain, T& out) {
        T fresh{};
        auto st = RecordJson::ReadConsuming(plain, Refl::TypeOf<T>(), &fresh);
        if (st) out = std::move(fresh);
        return st;
    }

    static Eng::Result<std::shared_ptr<JGameDataMaps>> ParseBaseData(std::string_view fileText);
    static Eng::Result<std::shared_ptr<JReadDataMaps>> ParseReadData(std::string_view fileText);
    static Eng::Result<ChapterContent> ParseChapterContent(std::string_view fileText);
    static Eng::Result<JPackConfigInfo> ParseConfig(std::string_view fileText);

    // The whole file; an error naming it when it cannot be read.
    static Eng::Result<std::string> ReadText(const std::filesystem::path& path);
    static Eng::Result<std::shared_ptr<JGameDataMaps>> ReadBaseData(const std::filesystem::path& path);
    static Eng::Result<std::shared_ptr<JReadDataMaps>> ReadReadData(const std::filesystem::path& path);
    static Eng::Result<ChapterContent> ReadChapterContent(const std::filesystem::path& path);
    static Eng::Result<JPackConfigInfo> ReadConfig(const std::filesystem::path& path);

    // Failure path: on success `target` is replaced and true returned; on failure the
    // error is logged with the file's name, `target` is kept and false returned.
    static bool LoadBaseData(const std::filesystem::path& path, std::shared_ptr<JGameDataMaps>& target);
    static bool LoadReadData(const std::filesystem::path& path, std::shared_ptr<JReadDataMaps>& target);
    static bool LoadChapterContent(const std::filesystem::path& path, ChapterContent& target);
    static bool LoadConfig(const std::filesystem::path& path, JPackConfigInfo& target);

    // The encrypted file text of a record: Base64 of the encrypted JSON (no line break).
    template <class T>
    static std::string EncryptRecord(const T& record, std::string_view key = AesEncryptUtil::Key) {
        return AesEncryptUtil::Encrypt(RecordJson::ToJson(record), key);
    }
};

}  // namespace Qel
