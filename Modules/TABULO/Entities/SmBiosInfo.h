#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>

namespace Korvel::Tabulo {

/// The computer's firmware (the "bios" section); one per document.
class SmBiosInfo : public Korvel::Common::ISerializerJson {
public:
    wxString version;
    /// Release date in seconds since 1970-01-01 UTC (milliseconds in the document).
    std::int64_t date = 0;
    wxString manufacturer;
    /// ROM size in bytes.
    std::int32_t romSize = 0;

    SmBiosInfo() = default;
    /// Reads the stored section; values that are missing or do not convert give the defaults.
    explicit SmBiosInfo(const boost::property_tree::ptree& tree);

    /// {"date" (milliseconds), "manufacturer", "romSize", "version"}.
    operator json::JSON() const override;

    bool operator==(const SmBiosInfo& other) const;
    bool operator!=(const SmBiosInfo& other) const { return !(*this == other); }
};

}  // namespace Korvel::Tabulo
