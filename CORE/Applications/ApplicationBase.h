#pragma once

#include <wx/app.h>

class wxCommandEvent;

namespace Korvel::CORE {

/// The console application of the service program's modes that need the toolkit: refuses to run
/// without "agent.config" beside the executable, defers SIGTERM to the main thread and hands the
/// main thread to the toolkit (OnInit, OnRun, OnExit).
class ApplicationBase : public wxAppConsole {
public:
    ApplicationBase();
    ~ApplicationBase() override;

    /// Runs the application; returns the toolkit's result, -1 without "agent.config", 1 after an
    /// exception. The toolkit never sees the program's arguments (modes and flags are read by main).
    /// Once the toolkit has started, its cleanup at the end of Entry deletes this object (see RunAs).
    int Entry(int argc, char** argv);
    /// Ends the toolkit's event loop.
    void OnApplicationClose(wxCommandEvent& event);
    /// The SIGTERM handler; the toolkit calls it on the main thread from its event loop. Logs and
    /// ends the process at once with status 255, without waiting for the core's threads.
    static void sigterm(int signal);

    /// An exception that escaped OnInit or OnRun inside the toolkit: logged (the toolkit then ends
    /// the mode with a failure value).
    void OnUnhandledException() override;
};

}  // namespace Korvel::CORE
