// SpClass: base of the records stored encrypted under one key of the key-value store.
#pragma once

#include <string>

namespace Qel {

class SpClass {
public:
    virtual ~SpClass() = default;
    // The storage key.
    virtual std::string GetKey() const = 0;
    // The record's JSON.
    virtual std::string ToJsonText() const = 0;
    // Encrypts the JSON with the data key and stores it under GetKey() through the data
    // context, which flushes the store at once.
    void Save() const;
};

}  // namespace Qel
