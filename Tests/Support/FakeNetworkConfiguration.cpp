#include "Tests/Support/FakeNetworkConfiguration.h"

#include "Tests/Support/FakeRegistry.h"
#include "Tests/Support/Fixtures.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace Korvel::Testing {

using Korvel::Common::Platform::CfValue;

void FakeNetworkConfiguration::Load(const std::filesystem::path& file) {
    const auto document = nlohmann::json::parse(ReadFile(file));
    interfaces.clear();
    store.clear();
    for (const auto& entry : document.value("interfaces", nlohmann::json::array()))
        interfaces.push_back({entry.value("hardwareAddress", ""), entry.value("type", ""), entry.value("bsdName", ""),
                              entry.value("displayName", "")});
    for (const auto& pair : document.value("store", nlohmann::json::array()))
        store[pair.at(0).get<std::string>()] =
            std::make_shared<const CfValue>(FakeRegistry::FixtureValue(pair.at(1).dump()));
}

Korvel::Common::Platform::CfValuePtr FakeNetworkConfiguration::DynamicStoreValue(const std::string& key) const {
    const auto found = store.find(key);
    return found == store.end() ? nullptr : found->second;
}

}  // namespace Korvel::Testing
