#pragma once

#include "Base/Common/Platform/IRegistry.h"

namespace Korvel::Common::Platform::Host {

/// This platform has no hardware registry: every lookup finds nothing.
class HostRegistry : public IRegistry {
public:
    RegistryObject MatchingService(const std::string&) override { return 0; }
    RegistryObject ChildIterator(RegistryObject) override { return 0; }
    RegistryObject IteratorNext(RegistryObject) override { return 0; }
    RegistryObject FirstChild(RegistryObject) override { return 0; }
    std::string Name(RegistryObject) override { return {}; }
    CfValuePtr Properties(RegistryObject) override { return nullptr; }
    RegistryObject MatchingBsdName(const std::string&) override { return 0; }
    RegistryObject Parent(RegistryObject) override { return 0; }
    RegistryObject MatchingServices(const std::string&) override { return 0; }
    void Release(RegistryObject) override {}
};

}  // namespace Korvel::Common::Platform::Host
