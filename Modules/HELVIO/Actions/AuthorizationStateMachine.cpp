// The consent machine with Boost.MSM. This unit is compiled as C++17 (the library's headers do not
// build in later standards); no other unit includes them.
#include "Modules/HELVIO/Actions/AuthorizationStateMachine.h"

#include "Modules/HELVIO/Actions/AuthorizationStateLog.h"

#include <boost/msm/back/state_machine.hpp>
#include <boost/msm/front/functor_row.hpp>
#include <boost/msm/front/state_machine_def.hpp>

#include <exception>
#include <utility>

namespace Korvel::Helvio {

namespace msm = boost::msm;
namespace mpl = boost::mpl;
using msm::front::none;
using msm::front::Row;

namespace {

struct OnProccessAuthorization {
    bool requiresAuthorization;
};
struct OnUserResponse {
    std::int32_t response;
};

struct AuthorizationEnabled {
    template <class Event, class Fsm, class Source, class Target>
    bool operator()(const Event& event, Fsm&, Source&, Target&) const {
        return event.requiresAuthorization;
    }
};
struct AuthorizationDisabled {
    template <class Event, class Fsm, class Source, class Target>
    bool operator()(const Event& event, Fsm&, Source&, Target&) const {
        return !event.requiresAuthorization;
    }
};
struct AuthorizationAccepted {
    template <class Event, class Fsm, class Source, class Target>
    bool operator()(const Event& event, Fsm&, Source&, Target&) const {
        return event.response == Korvel::Common::RESPONSE_ACCEPTED;
    }
};
struct AuthorizationDenied {
    template <class Event, class Fsm, class Source, class Target>
    bool operator()(const Event& event, Fsm&, Source&, Target&) const {
        return event.response != Korvel::Common::RESPONSE_ACCEPTED;
    }
};

// Runs a state's callback: one that throws (a full or locked queue, an action system that is gone)
// must not leave the machine, which goes on to its next state, so that the session still reports
// its result where it can and always reaches Exit.
template <class Callback, class... Arguments>
void RunCallback(const char* state, const Callback& callback, Arguments&&... arguments) {
    if (!callback) return;
    try {
        callback(std::forward<Arguments>(arguments)...);
    } catch (const std::exception& error) {
        LogStateFailure(state, error.what());
    } catch (...) {
        LogStateFailure(state, "unknown exception");
    }
}

// The front end: the three callbacks and the recorded answer.
struct AuthorizationStateMachine_ : public msm::front::state_machine_def<AuthorizationStateMachine_> {
    AuthorizationStateMachine::ResponseCallback responseCallback;
    AuthorizationStateMachine::Callback startCallback;
    AuthorizationStateMachine::Callback finishCallback;
    std::int32_t recorded = -1;
    // Set when an exception left a transition (the machine is then ended by its wrapper).
    bool failed = false;

    struct Start : public msm::front::state<> {
        template <class Event, class Fsm>
        void on_entry(const Event&, Fsm&) {
            LogStateEntry();
        }
    };
    struct ProcAuth : public msm::front::state<> {
        template <class Event, class Fsm>
        void on_entry(const Event&, Fsm&) {
            LogStateEntry();
        }
    };
    struct WaitForUserResponse : public msm::front::state<> {
        template <class Event, class Fsm>
        void on_entry(const Event&, Fsm&) {
            LogStateEntry();
        }
    };
    struct StartRemoteControlServer : public msm::front::state<> {
        template <class Event, class Fsm>
        void on_entry(const Event&, Fsm& fsm) {
            RunCallback("StartRemoteControlServer", fsm.startCallback);
        }
    };
    struct NotifyAccept : public msm::front::state<> {
        template <class Event, class Fsm>
        void on_entry(const Event&, Fsm& fsm) {
            fsm.recorded = Korvel::Common::RESPONSE_ACCEPTED;
            RunCallback("NotifyAccept", fsm.responseCallback, Korvel::Common::RESPONSE_ACCEPTED);
        }
    };
    struct NotifyDeny : public msm::front::state<> {
        template <class Event, class Fsm>
        void on_entry(const Event&, Fsm& fsm) {
            fsm.recorded = Korvel::Common::RESPONSE_DENIED;
            RunCallback("NotifyDeny", fsm.responseCallback, Korvel::Common::RESPONSE_DENIED);
        }
    };
    struct Exit : public msm::front::state<> {
        template <class Event, class Fsm>
        void on_entry(const Event&, Fsm& fsm) {
            RunCallback("Exit", fsm.finishCallback);
        }
    };

    using initial_state = Start;

    // clang-format off
    struct transition_table : mpl::vector<
        Row<Start,                    none,                    ProcAuth,                 none, none>,
        Row<ProcAuth,                 OnProccessAuthorization, WaitForUserResponse,      none, AuthorizationEnabled>,
        Row<ProcAuth,                 OnProccessAuthorization, StartRemoteControlServer, none, AuthorizationDisabled>,
        Row<WaitForUserResponse,      OnUserResponse,          NotifyDeny,               none, AuthorizationDenied>,
        Row<WaitForUserResponse,      OnUserResponse,          StartRemoteControlServer, none, AuthorizationAccepted>,
        Row<StartRemoteControlServer, none,                    NotifyAccept,             none, none>,
        Row<NotifyDeny,               none,                    Exit,                     none, none>,
        Row<NotifyAccept,             none,                    Exit,                     none, none>
    > {};
    // clang-format on

    // An event the current state has no transition for is ignored.
    template <class Fsm, class Event>
    void no_transition(const Event&, Fsm&, int) {}

    // An exception that left a transition all the same: the library's default asserts (and, without
    // assertions, leaves the machine marked as processing). The wrapper ends the session.
    template <class Fsm, class Event>
    void exception_caught(const Event&, Fsm& fsm, std::exception& error) {
        LogStateFailure("the state machine", error.what());
        fsm.failed = true;
    }
};

using Backend = msm::back::state_machine<AuthorizationStateMachine_>;

}  // namespace

struct AuthorizationStateMachine::Machine {
    Backend backend;
    bool started = false;
    // Ended by a failure: the machine counts as in Exit and takes no further event.
    bool ended = false;

    // After a failed transition the machine is not used again: the session ends as Exit ends it.
    void EndIfFailed() {
        if (!backend.failed || ended) return;
        ended = true;
        const bool atExit = backend.current_state()[0] ==
                            msm::back::get_state_id<Backend::stt, AuthorizationStateMachine_::Exit>::value;
        started = false;
        try {
            backend.stop();
        } catch (const std::exception& error) {
            LogStateFailure("the state machine", error.what());
        }
        if (!atExit) RunCallback("Exit", backend.finishCallback);
    }
};

AuthorizationStateMachine::AuthorizationStateMachine(SessionData session, ResponseCallback response, Callback start,
                                                     Callback finish)
    : _session(std::move(session)), _machine(std::make_unique<Machine>()) {
    _machine->backend.responseCallback = std::move(response);
    _machine->backend.startCallback = std::move(start);
    _machine->backend.finishCallback = std::move(finish);
}

AuthorizationStateMachine::~AuthorizationStateMachine() = default;

void AuthorizationStateMachine::Start() {
    if (_machine->started) return;
    _machine->started = true;
    _machine->backend.start();
    _machine->EndIfFailed();
}

void AuthorizationStateMachine::Stop() {
    if (!_machine->started) return;
    _machine->started = false;
    _machine->backend.stop();
}

void AuthorizationStateMachine::ProcessAuthorization(bool requiresAuthorization) {
    if (!_machine->started) return;
    _machine->backend.process_event(OnProccessAuthorization{requiresAuthorization});
    _machine->EndIfFailed();
}

void AuthorizationStateMachine::UserResponse(std::int32_t response) {
    if (!_machine->started) return;
    _machine->backend.process_event(OnUserResponse{response});
    _machine->EndIfFailed();
}

AuthorizationStateMachine::State AuthorizationStateMachine::CurrentState() const {
    if (_machine->ended) return State::Exit;
    const int id = _machine->backend.current_state()[0];
    using Front = AuthorizationStateMachine_;
    if (id == msm::back::get_state_id<Backend::stt, Front::ProcAuth>::value) return State::ProcAuth;
    if (id == msm::back::get_state_id<Backend::stt, Front::WaitForUserResponse>::value)
        return State::WaitForUserResponse;
    if (id == msm::back::get_state_id<Backend::stt, Front::StartRemoteControlServer>::value)
        return State::StartRemoteControlServer;
    if (id == msm::back::get_state_id<Backend::stt, Front::NotifyAccept>::value) return State::NotifyAccept;
    if (id == msm::back::get_state_id<Backend::stt, Front::NotifyDeny>::value) return State::NotifyDeny;
    if (id == msm::back::get_state_id<Backend::stt, Front::Exit>::value) return State::Exit;
    return State::Start;
}

std::int32_t AuthorizationStateMachine::RecordedResponse() const { return _machine->backend.recorded; }

std::string StateName(AuthorizationStateMachine::State state) {
    switch (state) {
        case AuthorizationStateMachine::State::Start:
            return "Start";
        case AuthorizationStateMachine::State::ProcAuth:
            return "ProcAuth";
        case AuthorizationStateMachine::State::WaitForUserResponse:
            return "WaitForUserResponse";
        case AuthorizationStateMachine::State::StartRemoteControlServer:
            return "StartRemoteControlServer";
        case AuthorizationStateMachine::State::NotifyAccept:
            return "NotifyAccept";
        case AuthorizationStateMachine::State::NotifyDeny:
            return "NotifyDeny";
        case AuthorizationStateMachine::State::Exit:
            return "Exit";
    }
    return "Unknown";
}

}  // namespace Korvel::Helvio
