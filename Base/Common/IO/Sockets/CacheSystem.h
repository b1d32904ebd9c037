#pragma once

#include "Base/Common/Platform/Platform.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace Korvel::Common {

/// One cached value and the moment it stops being valid.
template <typename Value>
struct CacheValue {
    std::chrono::system_clock::time_point expiry;
    Value value;
};

/// A map whose entries stay valid for a fixed number of seconds after insertion. Nothing is ever
/// evicted: an expired entry stays until the next insertion under its key replaces it.
template <typename Key, typename Value>
class CacheSystem {
public:
    explicit CacheSystem(std::chrono::seconds lifetime) : _lifetime(lifetime) {}

    /// A copy of the value; throws std::runtime_error "Value not found in cache" for a missing key
    /// and "Value expired by time" for an entry older than the lifetime (which stays in place).
    Value GetValue(const Key& key) {
        std::lock_guard<std::mutex> lock(_mutex);
        const auto found = _entries.find(key);
        if (found == _entries.end()) throw std::runtime_error("Value not found in cache");
        if (Platform::Clock().Now() > found->second->expiry) throw std::runtime_error("Value expired by time");
        return found->second->value;
    }

    /// Stores the value, valid from now for the lifetime, replacing any entry of the key.
    void InsertValue(const Key& key, const Value& value) {
        auto entry = std::make_shared<CacheValue<Value>>(CacheValue<Value>{Platform::Clock().Now() + _lifetime, value});
        std::lock_guard<std::mutex> lock(_mutex);
        _entries[key] = std::move(entry);
    }

private:
    std::map<Key, std::shared_ptr<CacheValue<Value>>> _entries;
    std::chrono::seconds _lifetime;
    std::mutex _mutex;
};

}  // namespace Korvel::Common
