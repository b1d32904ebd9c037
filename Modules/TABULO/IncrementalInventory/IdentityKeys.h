#pragma once

// The identity of every list record as a hashable key, for the comparison's index. Each key is
// exactly what the record's HasSameKey compares: exact texts (wide texts by their characters) or
// numbers. The keys are views into the records, valid while the records are not changed.

#include "Modules/TABULO/Entities/InventoryTabuloInfo.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace Korvel::Tabulo::IdentityKeys {

static_assert(std::is_same_v<wxStringCharType, wchar_t>, "wide keys are views of the string's own characters");

/// A wide text's characters.
inline std::wstring_view View(const wxString& text) { return {text.wx_str(), text.length()}; }
/// A narrow text's bytes.
inline std::string_view View(const std::string& text) { return text; }

inline std::wstring_view KeyOf(const CdromInfo& item) { return View(item.pnpDeviceId); }
inline std::wstring_view KeyOf(const HardwareInfo& item) { return View(item.pnpDeviceId); }
inline std::wstring_view KeyOf(const KeyboardInfo& item) { return View(item.pnpDeviceId); }
inline std::wstring_view KeyOf(const MonitorInfo& item) { return View(item.model); }
inline std::wstring_view KeyOf(const FeaturesInfo& item) { return View(item.version); }
inline std::wstring_view KeyOf(const LocalUserInfo::GroupSettings& item) { return View(item.name); }
inline std::wstring_view KeyOf(const LocalUserInfo::UserSettings& item) { return View(item.userName); }
inline std::wstring_view KeyOf(const ServiceInfo& item) { return View(item.name); }
inline std::wstring_view KeyOf(const RunCommandInfo& item) { return View(item.name); }
inline std::wstring_view KeyOf(const PrinterInfo& item) { return View(item.name); }
inline std::wstring_view KeyOf(const SharedResourceInfo& item) { return View(item.name); }
inline std::wstring_view KeyOf(const StoreSoftwareInfo& item) { return View(item.programId); }
inline std::wstring_view KeyOf(const VideoInfo& item) { return View(item.name); }
inline std::int32_t KeyOf(const SmbSystemSlotInfo& item) { return item.slotId; }
inline std::string_view KeyOf(const NetworkDriveInfo& item) { return View(item.unit); }
inline std::string_view KeyOf(const Common::NetworkAdapterInfo& item) { return View(item.name); }
inline std::string_view KeyOf(const Common::PhysicalDiskInfo& item) { return View(item.pnpDeviceId); }
inline std::string_view KeyOf(const Common::ProcessorInfo& item) { return View(item.model); }
inline std::string_view KeyOf(const Common::SoftwareRegisteredInfo& item) { return View(item.softwareKey); }
inline std::wstring_view KeyOf(const Common::SmbPortConnectorInfo& item) { return View(item.erd); }
/// A memory device is identified by its bank, handle and name together.
inline std::tuple<std::wstring_view, std::wstring_view, std::wstring_view> KeyOf(
    const Common::SmbMemoryDeviceInfo& item) {
    return {View(item.bank), View(item.handler), View(item.name)};
}

/// The hash of a key: the standard one, combined field by field for a key of several fields.
struct Hash {
    template <typename Key>
    std::size_t operator()(const Key& key) const {
        return std::hash<Key>{}(key);
    }
    template <typename... Fields>
    std::size_t operator()(const std::tuple<Fields...>& key) const {
        std::size_t seed = 0;
        std::apply(
            [&seed](const auto&... field) {
                ((seed ^= std::hash<std::decay_t<decltype(field)>>{}(field) + 0x9e3779b97f4a7c15ULL + (seed << 6) +
                          (seed >> 2)),
                 ...);
            },
            key);
        return seed;
    }
};

/// The key type of a record.
template <typename Record>
using Key = decltype(KeyOf(std::declval<const Record&>()));

}  // namespace Korvel::Tabulo::IdentityKeys
