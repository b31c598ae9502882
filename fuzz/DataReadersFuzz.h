// One fuzz input through every story file reader. Input that starts with "{" or "[" is
// plain JSON: it is encrypted first, so the JSON walker is reached; anything else is taken
// as the text of an encrypted file. Whatever a reader accepts must write back to JSON that
// reads again to the same JSON. Shared by the libFuzzer target and the regular test that
// replays the kept findings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>

#include "src/data/PackageReader.h"

namespace QelFuzz {

template <class T>
bool CheckRoundTrip(const T& record) {
    std::string once = Qel::RecordJson::ToJson(record);
    T again{};
    if (!Qel::RecordJson::FromJsonInto(once, again).ok()) std::abort();
    if (Qel::RecordJson::ToJson(again) != once) std::abort();
    return true;
}

template <class R>
bool Accept(R result) {
    if (!result.ok()) return false;
    if constexpr (Qel::Refl::IsShared<std::decay_t<decltype(*result)>>::value)
        return CheckRoundTrip(**result);
    else
        return CheckRoundTrip(*result);
}

// True when at least one reader accepted the input.
inline bool RunDataReaders(const uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string text;
    if (!input.empty() && (input.front() == '{' || input.front() == '[')) {
        text = AesEncryptUtil::Encrypt(input, AesEncryptUtil::Key);
    } else {
        text.assign(input);
    }
    bool any = false;
    any |= Accept(Qel::PackageReader::ParseBaseData(text));
    any |= Accept(Qel::PackageReader::ParseReadData(text));
    any |= Accept(Qel::PackageReader::ParseChapterContent(text));
    any |= Accept(Qel::PackageReader::ParseConfig(text));
    return any;
}

}  // namespace QelFuzz
