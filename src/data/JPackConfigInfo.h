// JPackConfigInfo: the package configuration kept in "config.json".
#pragma once

#include <cstdint>
#include <string>

#include "src/data/Reflect.h"

namespace Qel {

struct JPackConfigInfo {
    int ResVersion = 0;      // installed art resources version
    int DatVersion = 0;      // installed story data packages version
    int HddVersion = 0;      // third (repair) version
    int64_t AllResSize = 0;  // total resource size in bytes
    std::string MD5;         // checksum carried with the configuration
    std::string BaseDat;     // base data package, relative to the files cache
    std::string ReadDat;     // reading data package, relative to the files cache

    // The base and reading data packages in the files cache; "" (logged) when the name
    // would leave the cache.
    std::string MapPath() const;
    std::string ReadMapPath() const;

    QEL_RECORD(JPackConfigInfo, ResVersion, DatVersion, HddVersion, AllResSize, MD5, BaseDat, ReadDat)
};

}  // namespace Qel
