#pragma once

#include "Base/Common/ActionSystem/IActionSystem.h"

#include <gmock/gmock.h>

namespace Korvel::Testing {

/// GoogleMock of the action system.
class MockActionSystem : public Korvel::Common::IActionSystem {
public:
    MOCK_METHOD(std::uint32_t, AddScheduledAction, (const Korvel::Common::Schedule&), (override));
    MOCK_METHOD(bool, DeleteScheduledAction, (unsigned int), (override));
    MOCK_METHOD(Korvel::Common::ActionResponse, RunAction, (const Korvel::Common::ModuleAction&), (override));
    MOCK_METHOD(void, RunActionAsync, (const Korvel::Common::ModuleAction&), (override));
    MOCK_METHOD(bool, LoadSchedulesInScheduler, (const Korvel::Common::ActionFunctionResolver&), (override));
};

}  // namespace Korvel::Testing
