#include "CORE/IdentificationSystem/Private/FirstInventory/PlatformExpert.h"

#include "Base/Common/Platform/Platform.h"

#include <iostream>

namespace Korvel::CORE {

std::string PlatformExpertProperty(const char* key) {
    namespace Platform = Common::Platform;
    auto& registry = Platform::Registry();
    const Platform::RegistryObject service = registry.MatchingService(PLATFORM_EXPERT_SERVICE);
    if (service == 0) {
        std::cout << "No \"" << PLATFORM_EXPERT_SERVICE << "\" IOService in IORegistry" << std::endl;
        return {};
    }
    std::string value;
    if (const auto properties = registry.Properties(service);
        properties && properties->kind == Platform::CfValue::Kind::Dictionary) {
        for (const auto& [name, entry] : properties->dictionary) {
            if (name.kind != Platform::CfValue::Kind::String || name.text != key) continue;
            if (entry.kind == Platform::CfValue::Kind::Data) value = entry.text.substr(0, entry.text.find('\0'));
            break;
        }
    }
    registry.Release(service);
    return value;
}

}  // namespace Korvel::CORE
