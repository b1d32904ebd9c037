#pragma once

#include <wx/app.h>

namespace Korvel::CORE {

/// The GUI application of the user program: the same start as the service's console application
/// (refuses to run without "agent.config" beside the executable, defers SIGTERM to the main thread,
/// hands the main thread to the toolkit), over the toolkit's GUI application class.
class ApplicationBase : public wxApp {
public:
    ApplicationBase();
    ~ApplicationBase() override;

    /// Runs the application (see RunToolkitEntry); the toolkit's cleanup deletes this object once
    /// the toolkit has started (see RunAs).
    int Entry(int argc, char** argv);

    /// An exception that escaped OnInit or OnRun inside the toolkit: logged.
    void OnUnhandledException() override;
};

}  // namespace Korvel::CORE
