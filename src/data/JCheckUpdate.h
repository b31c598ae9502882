// JCheckUpdate: the update manifest (answer of the update-check command) and the records
// it holds: installation-package update, packages to install, server list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/data/JConfigData.h"
#include "src/data/Reflect.h"

namespace Qel {

// Which version number of the package configuration an archive sets.
enum class eResPType : int32_t { None = 0, Res = 1, Dat = 2, Hdd = 3 };
// Which data package a file inside an archive is.
enum class eResType : int32_t { None = 0, BaseDat = 110, ReadDat = 120 };

struct JUpdateAppInfo {
    int appid = 0;            // application id
    std::string title;        // name
    std::string packagename;  // package name
    std::string icon;         // icon
    std::string downloadurl;  // where to get it
    std::string filehash;     // digest of the package
    int size = 0;             // size in bytes
    std::string vn;           // version name
    int vc = 0;               // version code

    QEL_RECORD(JUpdateAppInfo, appid, title, packagename, icon, downloadurl, filehash, size, vn, vc)
};

struct JUpdateInfo {
    int checkupdate = 0;                      // 1: the installation package itself must be updated
    int isapplecheck = 0;                     // review flag
    std::string content;                      // update text
    int tipsnum = 0;                          // reminders
    int downtype = 0;                         // download kind
    int isforce = 0;                          // forced update
    std::shared_ptr<JUpdateAppInfo> appinfo;  // the new package

    QEL_RECORD(JUpdateInfo, checkupdate, isapplecheck, content, tipsnum, downtype, isforce, appinfo)
};

struct JResChildInfo {
    int resversion = 0;                 // version this archive brings
    eResPType ptype = eResPType::None;  // which version number it sets
    std::string remark;                 // not used by the client
    std::string respath;                // not used by the client
    std::string resname;                // archive file, relative to the files cache
    std::string filehash;               // MD5 of the archive, 32 lower-case hex digits
    int filesize = 0;                   // archive size in bytes
    std::string url;                    // download address
    std::string ShowName;               // label while unpacking, set by the client

    // The archive and its partial download in the files cache; "" (logged) when resname
    // would leave the cache.
    std::string SavePath() const;
    std::string SaveTempPath() const;

    QEL_RECORD(JResChildInfo, resversion, ptype, remark, respath, resname, filehash, filesize, url, ShowName)
};

struct JResChildFile {
    int resversion = 0;              // not used
    eResType type = eResType::None;  // which data package
    std::string filename;            // the package file, relative to the files cache

    QEL_RECORD(JResChildFile, resversion, type, filename)
};

struct JResInfo {
    std::shared_ptr<JResChildInfo> res;                 // art resource archive, or null
    std::shared_ptr<JResChildInfo> dat;                 // story data archive, or null
    std::shared_ptr<JResChildInfo> hdd;                 // repair archive, or null
    std::vector<std::shared_ptr<JResChildFile>> files;  // the new data packages inside the archives

    QEL_RECORD(JResInfo, res, dat, hdd, files)
};

struct JServerInfo {
    int serverid = 0;    // server id
    std::string title;   // name
    std::string host;    // host
    int port = 0;        // port
    std::string domain;  // domain

    QEL_RECORD(JServerInfo, serverid, title, host, port, domain)
};

struct JCheckUpdate {
    std::shared_ptr<JConfigData> config;                   // contact and link configuration
    std::shared_ptr<JUpdateInfo> update;                   // installation-package update; may be null
    std::shared_ptr<JResInfo> resinfo;                     // packages to install; null when up to date
    std::vector<std::shared_ptr<JServerInfo>> serverlist;  // not used by the client

    QEL_RECORD(JCheckUpdate, config, update, resinfo, serverlist)
};

}  // namespace Qel
