#include "CORE/Applications/ApplicationBase.h"

#include "Base/Common/Util/AgentProcessFunctions.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/SignalHandling.h"
#include "CORE/Business/ConfigurationManager.h"

#include <wx/init.h>

#include <atomic>
#include <csignal>
#include <exception>

// The application class is known to the toolkit, which has no main of its own here: RunAs creates
// the object before the toolkit starts, so the toolkit's factory is never used.
wxIMPLEMENT_APP_NO_MAIN(Korvel::CORE::ApplicationBase);

namespace Korvel::CORE {

namespace {

// The application object that exists now; null when none does.
std::atomic<const ApplicationBase*> g_liveApplication{nullptr};

}  // namespace

ApplicationBase::ApplicationBase() { g_liveApplication.store(this); }

ApplicationBase::~ApplicationBase() {
    g_liveApplication.store(nullptr);
    KLOG_INF(">>");
    KLOG_INF("<<");
}

bool ApplicationBase::IsAlive(const ApplicationBase* application) { return g_liveApplication.load() == application; }

int ApplicationBase::Entry(int, char**) {
    int result = 0;
    try {
        // An empty command line: the toolkit's own parser would refuse the mode words.
        // From a successful start on, the toolkit owns the application object: its cleanup (the last
        // wxUninitialize, below) deletes it between its own clean-up steps, in the order its parts
        // need; a failed start has deleted it already. Nothing here touches the object after that.
        if (!wxInitialize()) {
            KLOG_ERR("Unable to initialize the toolkit");
            return 1;
        }
        struct Uninitialize {
            ~Uninitialize() { wxUninitialize(); }
        } uninitialize;
        if (!ConfigurationManager::ExistConfiguration()) {
            result = -1;
            KLOG_ERR("UNABLE TO FIND CONFIGURATION FILE");
        } else {
            SetSignalHandler(SIGTERM, &ApplicationBase::sigterm);
            int toolkitArgc = 0;
            char* toolkitArgv[] = {nullptr};
            return wxEntry(toolkitArgc, toolkitArgv);
        }
    } catch (const std::exception& error) {
        KLOG_ERR(error.what());
        result = 1;
    } catch (...) {
        KLOG_ERR("Entry point Ex ??");
        result = 1;
    }
    Common::Logger::Trace(L"XXXXXX Agent OnStart Never should get here XXXXXX");
    return result;
}

void ApplicationBase::OnApplicationClose(wxCommandEvent&) { ExitMainLoop(); }

void ApplicationBase::sigterm(int) {
    KLOG_INF("About to exit due to SIGTERM");
    DisableThreadUnhandle();
    if (wxAppConsole* application = wxAppConsole::GetInstance()) application->ExitMainLoop();
    // The core's threads still run: no static object may be destroyed under them. The quick-exit
    // handler of main writes the last line.
    ExitCurrentProcess(-1);
}

void ApplicationBase::OnUnhandledException() {
    try {
        throw;
    } catch (const std::exception& error) {
        KLOG_ERR(error.what());
    } catch (...) {
        KLOG_ERR("Entry point Ex ??");
    }
}

}  // namespace Korvel::CORE
