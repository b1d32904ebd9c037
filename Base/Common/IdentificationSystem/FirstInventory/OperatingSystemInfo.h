#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

#include <chrono>
#include <optional>

namespace Korvel::Common {

/// The computer's operating system; one per inventory, so it has no identity key.
class OperatingSystemInfo final : public ISerializerJson {
public:
    wxString name;
    wxString architecture;
    wxString manufacturer;
    wxString kernel;
    wxString type;
    wxString extra;
    wxString version;
    wxString serial;
    wxString owner;
    wxString company;
    wxString path;
    wxString language;
    wxString locale;
    wxString platformName;
    /// Install time in milliseconds since 1970-01-01 UTC; absent when unknown.
    std::optional<std::chrono::milliseconds> installDate;

    OperatingSystemInfo() = default;
    /// Reads the stored JSON form; never fails.
    explicit OperatingSystemInfo(const boost::property_tree::ptree& tree);

    /// The JSON object; "installDate" is null when absent.
    operator json::JSON() const override;
    /// The tree form (no caller sends it); "installDate" only when present.
    operator boost::property_tree::ptree() const;

    /// The optional "installDate" of a stored record: absent when missing, not a number, or 0.
    static std::optional<std::chrono::milliseconds> ParseInstallDate(const boost::property_tree::ptree& tree);

    bool operator==(const OperatingSystemInfo& other) const;
    bool operator!=(const OperatingSystemInfo& other) const { return !(*this == other); }
};

}  // namespace Korvel::Common
