#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <string>

namespace Korvel::Common {

/// One installed application as the asset inventory reports it; the software key is its identity.
/// The uninstall string is inventory text only: it is never run through a shell.
class SoftwareRegisteredInfo : public ISerializerJson {
public:
    bool patch = false;
    std::string name;
    std::string uninstallString;
    /// Installation (or last-modified) time; the epoch when unknown.
    std::chrono::system_clock::time_point date{};
    std::string version;
    std::string manufacturer;
    std::int64_t size = 0;
    std::string productCode;
    std::string serial;
    std::string sourcePath;
    std::string installPath;
    std::string company;
    std::string owner;
    std::string userKey;
    std::string softwareKey;
    std::string helpPath;
    std::string supportPath;
    std::string updatePath;
    bool systemComponent = false;

    SoftwareRegisteredInfo() = default;
    /// Reads every key with its default for a missing or unparsable value; "date" in milliseconds.
    explicit SoftwareRegisteredInfo(boost::property_tree::ptree const& tree);
    virtual ~SoftwareRegisteredInfo() = default;

    /// All nineteen keys, "date" in milliseconds; null when the date is the epoch.
    operator json::JSON() const override;
    /// Every field but the user key is equal.
    bool operator==(SoftwareRegisteredInfo const& other) const;
    bool operator!=(SoftwareRegisteredInfo const& other) const { return !(*this == other); }
    /// The software keys are equal.
    bool HasSameKey(SoftwareRegisteredInfo const& other) const { return softwareKey == other.softwareKey; }
};

}  // namespace Korvel::Common
