#pragma once

#include "Base/Common/IdentificationSystem/IIdentificationSystem.h"

#include <gmock/gmock.h>

namespace Korvel::Testing {

/// GoogleMock of the identification system.
class MockIdentificationSystem : public Korvel::Common::IIdentificationSystem {
public:
    using RegisterTime = std::optional<std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>>;

    virtual ~MockIdentificationSystem() = default;
    MOCK_METHOD(std::string, GetHwHash, (), (const, override));
    MOCK_METHOD(Korvel::Common::FirstInventoryInfo, GetFirstInventory, (), (const, override));
    MOCK_METHOD(std::weak_ptr<Korvel::Common::SmBios>, GetSmBios, (), (const, override));
    MOCK_METHOD(std::string, GetGuid, (), (const, override));
    MOCK_METHOD(std::string, GetToken, (), (override));
    MOCK_METHOD(bool, GetAcceptanceStatus, (), (const, override));
    MOCK_METHOD(RegisterTime, GetLastRegisterTime, (), (const, override));
    MOCK_METHOD(void, SetAcceptanceStatus, (bool), (override));
    MOCK_METHOD(void, SetLastRegisterTime,
                ((std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>)), (override));
    MOCK_METHOD(bool, UpdateGuid, (const std::string&), (override));
    MOCK_METHOD(bool, UpdateToken, (const std::string&), (override));
};

}  // namespace Korvel::Testing
