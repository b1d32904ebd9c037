#pragma once

#include "Base/Common/ActionSystem/IActionSystem.h"
#include "Base/Common/Platform/Platform.h"

#include <gmock/gmock.h>

#include <chrono>

namespace Korvel::Testing {

/// What a stand-in action system queues for a delayed request, to run later on the test's thread:
/// the action whose function first sleeps the delay on the platform sleeper (a fake one moves the
/// fake clock by it) and then runs the original function.
inline Korvel::Common::ModuleAction AfterSleeping(const Korvel::Common::ModuleAction& action,
                                                  std::chrono::seconds delay) {
    Korvel::Common::ModuleAction delayed(action);
    delayed.SetFunction([function = action.GetFunction(), delay] {
        Korvel::Common::Platform::Sleeper().SleepFor(delay);
        return function ? function() : Korvel::Common::ActionResponse();
    });
    return delayed;
}

/// GoogleMock of the action system.
class MockActionSystem : public Korvel::Common::IActionSystem {
public:
    MOCK_METHOD(std::uint32_t, AddScheduledAction, (const Korvel::Common::Schedule&), (override));
    MOCK_METHOD(bool, DeleteScheduledAction, (unsigned int), (override));
    MOCK_METHOD(Korvel::Common::ActionResponse, RunAction, (const Korvel::Common::ModuleAction&), (override));
    MOCK_METHOD(void, RunActionAsync, (const Korvel::Common::ModuleAction&), (override));
    MOCK_METHOD(void, RunActionAsyncAfter, (const Korvel::Common::ModuleAction&, std::chrono::seconds), (override));
    MOCK_METHOD(bool, LoadSchedulesInScheduler, (const Korvel::Common::ActionFunctionResolver&), (override));

    /// Hands every delayed request on to RunActionAsync as AfterSleeping makes it, so a recorder of
    /// RunActionAsync sees it among the queued actions.
    void QueueDelayedThroughRunActionAsync() {
        ON_CALL(*this, RunActionAsyncAfter(testing::_, testing::_))
            .WillByDefault([this](const Korvel::Common::ModuleAction& action, std::chrono::seconds delay) {
                RunActionAsync(AfterSleeping(action, delay));
            });
    }
};

}  // namespace Korvel::Testing
