#pragma once

#include "Base/Common/Platform/IMountTable.h"
#include "Base/Common/Platform/INetworkConfiguration.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// A network configuration set by the test or loaded from a JSON fixture:
/// {"interfaces": [{"hardwareAddress", "type", "bsdName", "displayName"}, ...],
///  "store": [[key, value], ...]} with every store value in FakeRegistry's value format.
class FakeNetworkConfiguration : public Korvel::Common::Platform::INetworkConfiguration {
public:
    /// Replaces interfaces and store with the fixture's; throws on a malformed fixture.
    void Load(const std::filesystem::path& file);

    std::vector<Korvel::Common::Platform::NetworkInterface> interfaces;
    std::map<std::string, Korvel::Common::Platform::CfValuePtr> store;

    std::vector<Korvel::Common::Platform::NetworkInterface> Interfaces() const override { return interfaces; }
    Korvel::Common::Platform::CfValuePtr DynamicStoreValue(const std::string& key) const override;
};

/// A mount table set by the test.
class FakeMountTable : public Korvel::Common::Platform::IMountTable {
public:
    std::vector<Korvel::Common::Platform::MountedFileSystem> mounts;
    std::vector<Korvel::Common::Platform::MountedFileSystem> Mounts() const override { return mounts; }
};

}  // namespace Korvel::Testing
