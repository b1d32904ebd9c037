#pragma once

#include "Modules/TABULO/Entities/IncrementalInventoryTabuloInfo.h"
#include "Modules/TABULO/IncrementalInventory/IdentityKeys.h"

#include <boost/optional.hpp>

#include <memory>
#include <memory_resource>
#include <unordered_map>
#include <vector>

namespace Korvel::Tabulo {

/// Compares the full document kept from the previous run with the current one and builds the
/// incremental document of what was created, deleted and updated.
class TabuloIncrementalInventory {
public:
    /// Takes both documents; throws std::invalid_argument when either is missing.
    TabuloIncrementalInventory(std::unique_ptr<InventoryTabuloInfo> previous,
                               std::unique_ptr<InventoryTabuloInfo> current);

    /// A new IncrementalInventoryTabuloInfo holding every section's changes and the current device;
    /// the documents are not changed and share nothing with it.
    std::unique_ptr<InventoryTabuloInfo> GenerateIncrementalInventoryTabulo() const;

private:
    std::unique_ptr<InventoryTabuloInfo> previous_;
    std::unique_ptr<InventoryTabuloInfo> current_;
};

/// One list section. A previous item whose identity no current item has gives a deleted-item
/// record (previous order). Each current item is created when no previous item has its identity,
/// else updated when it differs from the first previous item of that identity (current order).
/// This is what scanning both containers item by item gives, found through one index of the
/// previous identities instead: its nodes come from one arena, released at once.
template <typename Items, typename DeletedItems>
void GetItems(Items& created, DeletedItems& deleted, Items& updated, const Items& previous, const Items& current) {
    using Record = typename Items::value_type;
    using IdentityKeys::KeyOf;
    struct Entry {
        const Record* first;
        bool present;
    };
    std::pmr::monotonic_buffer_resource arena;
    std::pmr::unordered_map<IdentityKeys::Key<Record>, Entry, IdentityKeys::Hash> index(&arena);
    index.reserve(previous.size());
    std::pmr::vector<const Entry*> entries(&arena);  // each previous item's entry, in previous order
    entries.reserve(previous.size());
    for (const Record& item : previous)
        entries.push_back(&index.try_emplace(KeyOf(item), Entry{&item, false}).first->second);
    for (const Record& item : current) {
        const auto match = index.find(KeyOf(item));
        if (match == index.end()) {
            created.push_back(item);
            continue;
        }
        match->second.present = true;
        if (item != *match->second.first) updated.push_back(item);
    }
    auto entry = entries.begin();
    for (const Record& item : previous)
        if (!(*entry++)->present) deleted.emplace_back(item);
}

/// The current record when it differs from the previous one, else nothing.
template <typename Record>
boost::optional<Record> GetUpdatedItems(const Record& previous, const Record& current) {
    if (previous != current) return current;
    return boost::none;
}

}  // namespace Korvel::Tabulo
