#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

namespace Korvel::Tabulo {

/// One element of the "features" list; identified by its version.
class FeaturesInfo : public Korvel::Common::ISerializerJson {
public:
    wxString version;
    wxString name;

    FeaturesInfo() = default;
    /// Reads "version" and "name" (empty when missing).
    explicit FeaturesInfo(const boost::property_tree::ptree& tree);

    /// {"name", "version"}.
    operator json::JSON() const override;

    bool operator==(const FeaturesInfo& other) const;
    bool operator!=(const FeaturesInfo& other) const { return !(*this == other); }
    /// The versions are equal.
    bool HasSameKey(const FeaturesInfo& other) const { return version == other.version; }
};

}  // namespace Korvel::Tabulo
