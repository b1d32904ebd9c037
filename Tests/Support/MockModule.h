#pragma once

#include "Base/Common/ModuleSystem/IModule.h"

#include <gmock/gmock.h>

namespace Korvel::Testing {

/// GoogleMock of a module (the core's own module or a plug-in).
class MockModule : public Korvel::Common::IModule {
public:
    MOCK_METHOD(Korvel::Common::ModuleAction, GetAction, (unsigned int, const Korvel::Common::ActionParameters&),
                (override));
    MOCK_METHOD(std::vector<std::string>, GetOutputExtensionFiles, (), (override));
    MOCK_METHOD(ProductCodes, GetProductCode, (), (override));
};

}  // namespace Korvel::Testing
