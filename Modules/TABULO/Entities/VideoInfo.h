#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>

namespace Korvel::Tabulo {

/// One video card (element of "videoCards"); identified by its name.
class VideoInfo : public Korvel::Common::ISerializerJson {
public:
    /// Bundle identifier of the graphics driver.
    wxString driverName;
    /// Model of the graphics device.
    wxString name;
    wxString chipset;
    /// Provider class of the accelerator.
    wxString dac;
    /// Video memory in bytes.
    std::uint64_t size = 0;
    wxString version;
    wxString versionBios;
    /// Seconds since 1970-01-01 UTC (milliseconds in the document); 0 as collected.
    std::int64_t date = 0;
    wxString manufacturer;

    VideoInfo() = default;
    /// Reads the stored element; values that are missing or do not convert give the defaults.
    explicit VideoInfo(const boost::property_tree::ptree& tree);

    /// The nine members, "date" in milliseconds.
    operator json::JSON() const override;

    bool operator==(const VideoInfo& other) const;
    bool operator!=(const VideoInfo& other) const { return !(*this == other); }
    bool HasSameKey(const VideoInfo& other) const { return name == other.name; }
};

}  // namespace Korvel::Tabulo
