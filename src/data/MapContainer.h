// MapContainer<T>: the id lookup over an array of records that have a model id. Built in
// array order; when two records share an id the first stays. Lookups return the shared
// record or null.
#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/data/DataLog.h"
#include "src/data/Reflect.h"

namespace Qel {

// A record with an id: its ModelId() names it in a MapContainer.
template <class T>
concept IModelId = requires(const T& t) {
    { t.ModelId() } -> std::convertible_to<int>;
};

template <IModelId T>
class MapContainer {
public:
    using Ptr = std::shared_ptr<T>;

    MapContainer() = default;
    explicit MapContainer(const std::vector<Ptr>& array) {
        if (!array.empty()) AddNewData(array);
    }

    // Adds each record whose id is not present yet (null entries are skipped).
    void AddNewData(const std::vector<Ptr>& array) {
        for (const Ptr& record : array) {
            if (record) mMap.try_emplace(record->ModelId(), record);
        }
    }

    // The record with `id`. An absent or 0 id is a caller's mistake and is logged; a missing
    // record is logged when `debugInfo` is set.
    Ptr GetMapDataById(std::optional<int> id, bool debugInfo = true) const {
        if (!id || *id == 0) {
            DataLog::Error("id 为空，这是不允许的状态，请检查");
            if (debugInfo) LogMissing(id.value_or(0));
            return nullptr;
        }
        auto it = mMap.find(*id);
        if (it != mMap.end()) return it->second;
        if (debugInfo) LogMissing(*id);
        return nullptr;
    }
    // True and the record, or false and null.
    bool TryGetData(int id, Ptr& record) const {
        auto it = mMap.find(id);
        record = it != mMap.end() ? it->second : nullptr;
        return record != nullptr;
    }
    // The record or null, without logging.
    Ptr TryGetData(int id) const {
        auto it = mMap.find(id);
        return it != mMap.end() ? it->second : nullptr;
    }
    bool ContainsId(int id) const { return mMap.count(id) != 0; }
    std::size_t Count() const { return mMap.size(); }

private:
    static void LogMissing(int id) {
        DataLog::Error(std::string("查询到缺失数据, type=") + Refl::TypeOf<T>().name +
                       ",id==" + std::to_string(id));
    }

    std::unordered_map<int, Ptr> mMap;  // id to record
};

// Whether `list` holds a record equal to `record` (the record's own equality rule).
template <class T>
bool ContainsEqual(const std::vector<std::shared_ptr<T>>& list, const T& record) {
    for (const auto& item : list)
        if (item && *item == record) return true;
    return false;
}

}  // namespace Qel
