#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Base/Common/IdentificationSystem/FirstInventory/CSmbCacheInfo.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Korvel::Common {

/// One processor with its caches and feature names; identified by its model text.
class ProcessorInfo final : public ISerializerJson {
public:
    std::vector<CSmbCacheInfo> cache;
    std::vector<wxString> features;
    bool populated = false;
    std::int16_t coreCount = 0;
    /// SMBIOS handle of the processor structure.
    std::int64_t index = 0;
    /// Maximum and current speed in Hz.
    std::int64_t frequency = 0;
    std::int64_t speed = 0;
    /// Processor status code (0 to 7).
    std::int16_t state = 0;
    /// Number of hardware threads.
    std::int8_t logicalProcessors = 0;
    std::string family;
    std::string manufacturer;
    wxString serial;
    wxString socket;
    std::string upgrade;
    /// Processor version (brand) text.
    std::string model;
    /// Remote-management technology text: written when set, never read back, not compared.
    std::string vpro;

    ProcessorInfo() = default;
    /// Reads the stored JSON form, lists included; "vpro" stays empty. Never fails.
    explicit ProcessorInfo(const boost::property_tree::ptree& tree);

    /// The JSON object: "cache" and "features" null when empty, "vpro" only when set.
    operator json::JSON() const override;
    /// The registration form: "Id", "Manufacturer", "Version", ["Vpro"], "Populated", "Status",
    /// "Cores", "Speed".
    operator boost::property_tree::ptree() const;

    /// Every field but vpro is equal, lists element by element in order.
    bool operator==(const ProcessorInfo& other) const;
    bool operator!=(const ProcessorInfo& other) const { return !(*this == other); }
    /// Same processor: equal model texts.
    bool HasSameKey(const ProcessorInfo& other) const { return model == other.model; }

    static std::vector<CSmbCacheInfo> ParseCacheList(const boost::property_tree::ptree& tree);
    static std::vector<wxString> ParseFeaturesList(const boost::property_tree::ptree& tree);
    static json::JSON WriteCache(const std::vector<CSmbCacheInfo>& caches);
    static json::JSON WriteFeatures(const std::vector<wxString>& features);
};

}  // namespace Korvel::Common
