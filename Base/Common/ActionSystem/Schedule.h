#pragma once

#include "Base/Common/ActionSystem/ModuleAction.h"

#include <cstdint>

namespace Korvel::Common {

/// A timed action: next execution, expiration (seconds, 0 never expires) and period (seconds,
/// 0 runs once).
class Schedule : public ModuleAction {
public:
    /// The action copied whole, with its timing.
    Schedule(const ModuleAction& action, ActionTimePoint nextExecution, std::int64_t expirationSeconds,
             std::int64_t periodSeconds);
    /// An action built from the set, due at once (the epoch), no expiration, run once.
    explicit Schedule(const ActionParameters& parameters = ActionParameters());
    ~Schedule() override = default;
    Schedule(const Schedule&) = default;
    Schedule& operator=(const Schedule&) = default;
    Schedule(Schedule&&) = default;
    Schedule& operator=(Schedule&&) = default;

    ActionTimePoint GetNextExecution() const { return _nextExecution; }
    void SetNextExecution(ActionTimePoint time) { _nextExecution = time; }
    std::int64_t GetExpirationSeconds() const { return _expirationSeconds; }
    void SetExpirationSeconds(std::int64_t seconds) { _expirationSeconds = seconds; }
    std::int64_t GetPeriodSeconds() const { return _periodSeconds; }
    void SetPeriodSeconds(std::int64_t seconds) { _periodSeconds = seconds; }

private:
    ActionTimePoint _nextExecution{};
    std::int64_t _expirationSeconds = 0;
    std::int64_t _periodSeconds = 0;
};

}  // namespace Korvel::Common
