#pragma once

#include "Base/Common/Entities/Configuration/CommunicationsInfo.h"
#include "Base/Common/Entities/Configuration/DelvarConfigurationInfo.h"
#include "Base/Common/Entities/Configuration/HelvioConfigurationInfo.h"
#include "Base/Common/Entities/Configuration/MeterixConfigurationInfo.h"
#include "Base/Common/Entities/Configuration/PatchroConfigurationInfo.h"
#include "Base/Common/Entities/Configuration/SurveyInfo.h"
#include "Base/Common/Entities/Configuration/TabuloConfigurationInfo.h"
#include "Base/Common/Entities/Configuration/VoltaroConfigurationInfo.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace Korvel::Common {

/// The agent configuration document (the profile the server sends), with one optional section per product.
class AgentConfigurationInfo {
public:
    /// The profile identifier.
    std::uint64_t profile = 0;
    /// Asset-inventory section; present with defaults in a new record and after every read.
    std::optional<TabuloConfigurationInfo> tabulo = TabuloConfigurationInfo();
    std::optional<PatchroConfigurationInfo> patchro;
    std::optional<VoltaroConfigurationInfo> voltaro;
    std::optional<DelvarConfigurationInfo> delvar;
    std::optional<MeterixConfigurationInfo> meterix;
    std::optional<HelvioConfigurationInfo> helvio;
    /// Tray-icon flag; a read only ever sets it to true.
    std::optional<bool> showIcon;
    std::optional<SurveyInfo> additionalSurveyFields;
    CommunicationsInfo communication;

    /// Reads a profile from JSON text; an empty text changes nothing. Throws the JSON reader's
    /// parse error, or ptree_bad_path / ptree_bad_data for a missing or bad required key; on a
    /// throw the record is left as it was.
    AgentConfigurationInfo& operator=(const std::string& text);
    /// Reads a profile from a tree into this record; throws as above, leaving the record as it was.
    void Create(const boost::property_tree::ptree& tree);
    /// The document's tree.
    operator boost::property_tree::ptree() const;
    bool operator==(const AgentConfigurationInfo& other) const = default;

    /// The text with the value of every "proxyPassword" member replaced by "****", for log lines.
    static std::string MaskForLog(const std::string& text);
};

/// Prints the document as compact JSON (the stored form: the proxy password is included).
std::ostream& operator<<(std::ostream& out, const AgentConfigurationInfo& configuration);

}  // namespace Korvel::Common
