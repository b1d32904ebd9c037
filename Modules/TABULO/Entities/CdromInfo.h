#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Base/Common/IdentificationSystem/FirstInventory/LogicalDiskInfo.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

#include <list>
#include <set>

namespace Korvel::Tabulo {

/// One optical drive (element of "cdrom"); identified by its device path.
class CdromInfo : public Korvel::Common::ISerializerJson {
public:
    wxString busType;
    wxString manufacturer;
    wxString mediaType;
    wxString model;
    /// "/dev/" and the BSD name.
    wxString pnpDeviceId;
    wxString serial;
    /// The volume of the inserted medium, at most one.
    std::list<Korvel::Common::LogicalDiskInfo> logicalDisk;
    /// The optical device types the drive reports.
    std::set<wxString> features;

    CdromInfo() = default;
    /// Reads the stored element (texts as UTF-8, 8-bit when not); never fails.
    explicit CdromInfo(const boost::property_tree::ptree& tree);

    /// The eight members; "logicalDisk" and "features" null when empty.
    operator json::JSON() const override;

    bool operator==(const CdromInfo& other) const;
    bool operator!=(const CdromInfo& other) const { return !(*this == other); }
    bool HasSameKey(const CdromInfo& other) const { return pnpDeviceId == other.pnpDeviceId; }

    /// The entries of the child "logicalDisk" (none when it is missing).
    static std::list<Korvel::Common::LogicalDiskInfo> ParseLogicalDisks(const boost::property_tree::ptree& tree);
    /// The texts of the child "features" (none when it is missing); equal texts collapse.
    static std::set<wxString> ParseFeatures(const boost::property_tree::ptree& tree);
    /// The texts in ascending order as a JSON array; null when there are none.
    static json::JSON WriteFeatures(const std::set<wxString>& features);
};

}  // namespace Korvel::Tabulo
