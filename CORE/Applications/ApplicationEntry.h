#pragma once

#include <memory>
#include <utility>

namespace Korvel::CORE {

/// The start of the toolkit that the service's and the user's application classes share: -1 without
/// "agent.config" beside the executable (the toolkit is not started), otherwise the SIGTERM handler
/// and the toolkit's entry loop over the application object that exists now; 1 after an exception.
/// The toolkit never sees the program's arguments (modes and flags are read by main). Once the
/// toolkit has started, its cleanup deletes the application object (see RunAs).
int RunToolkitEntry();

/// The SIGTERM handler of both programs; the toolkit calls it on the main thread from its event
/// loop. Logs and ends the process at once with status 255, without waiting for the core's threads.
void ExitOnSigterm(int signal);

/// An exception that escaped the toolkit's hooks: logged.
void LogUnhandledException();

/// Marks `application` as the application object that exists now (null: none does).
void SetLiveApplication(const void* application);
/// Whether `application` is the application object that exists now (not yet destroyed).
bool IsLiveApplication(const void* application);

/// Creates the application, runs its Entry and destroys it; returns what Entry returned. Exactly
/// one side deletes the object: the toolkit's cleanup at the end of Entry (or its failed start), and
/// here only an object the toolkit never took.
template <typename Application, typename... Arguments>
int RunAs(int argc, char** argv, Arguments&&... arguments) {
    auto application = std::make_unique<Application>(std::forward<Arguments>(arguments)...);
    const int result = application->Entry(argc, argv);
    if (!IsLiveApplication(application.get())) (void)application.release();
    return result;
}

}  // namespace Korvel::CORE
