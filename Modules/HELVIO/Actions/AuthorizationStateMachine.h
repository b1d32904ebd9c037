#pragma once

#include "Base/Common/Entities/ResponseTypes.h"
#include "Modules/HELVIO/Entities/SessionData.h"

#include <functional>
#include <memory>
#include <string>

namespace Korvel::Helvio {

/// The decision logic of one remote-control session: Start, then ProcAuth; with consent required
/// WaitForUserResponse until an answer (accepted: StartRemoteControlServer, NotifyAccept; else
/// NotifyDeny); without, straight to StartRemoteControlServer and NotifyAccept; then Exit. The
/// machine itself (Boost.MSM) lives in the implementation file only.
class AuthorizationStateMachine {
public:
    /// Called by NotifyAccept (1) and NotifyDeny (0).
    using ResponseCallback = std::function<void(const Korvel::Common::ResponseTypes&)>;
    /// Called on entering StartRemoteControlServer, and on entering Exit.
    using Callback = std::function<void()>;

    /// The states, for tests and log lines.
    enum class State { Start, ProcAuth, WaitForUserResponse, StartRemoteControlServer, NotifyAccept, NotifyDeny, Exit };

    /// Keeps a copy of the session and the callbacks (an empty one is skipped).
    AuthorizationStateMachine(SessionData session, ResponseCallback response, Callback start, Callback finish);
    virtual ~AuthorizationStateMachine();
    AuthorizationStateMachine(const AuthorizationStateMachine&) = delete;
    AuthorizationStateMachine& operator=(const AuthorizationStateMachine&) = delete;

    /// Enters Start (and at once ProcAuth).
    void Start();
    /// Leaves the machine; later events are ignored.
    void Stop();
    /// The OnProccessAuthorization event.
    void ProcessAuthorization(bool requiresAuthorization);
    /// The OnUserResponse event (any number other than 1 denies).
    void UserResponse(std::int32_t response);
    /// The current state (Exit once stopped after Exit).
    State CurrentState() const;
    /// The value the notify states recorded: 1 accepted, 0 denied, -1 none yet.
    std::int32_t RecordedResponse() const;

    /// The wrapper's copy of the session.
    SessionData& Session() { return _session; }
    const SessionData& Session() const { return _session; }

private:
    struct Machine;
    SessionData _session;
    std::unique_ptr<Machine> _machine;
};

/// The state's name ("WaitForUserResponse").
std::string StateName(AuthorizationStateMachine::State state);

}  // namespace Korvel::Helvio
