#include "CORE/Applications/ApplicationEntry.h"

#include "Base/Common/Util/AgentProcessFunctions.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/SignalHandling.h"
#include "CORE/Business/ConfigurationManager.h"

#include <wx/app.h>
#include <wx/init.h>

#include <atomic>
#include <csignal>
#include <exception>

namespace Korvel::CORE {

namespace {

// The application object that exists now; null when none does.
std::atomic<const void*> g_liveApplication{nullptr};

}  // namespace

void SetLiveApplication(const void* application) { g_liveApplication.store(application); }

bool IsLiveApplication(const void* application) { return g_liveApplication.load() == application; }

int RunToolkitEntry() {
    int result = 0;
    try {
        // Checked before the toolkit starts: a GUI toolkit without a display would fail first.
        if (!ConfigurationManager::ExistConfiguration()) {
            KLOG_ERR("UNABLE TO FIND CONFIGURATION FILE");
            return -1;
        }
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
        if (wxAppConsole* application = wxAppConsole::GetInstance())
            application->SetSignalHandler(SIGTERM, &ExitOnSigterm);
        // An empty command line: the toolkit's own parser would refuse the mode words.
        int toolkitArgc = 0;
        char* toolkitArgv[] = {nullptr};
        return wxEntry(toolkitArgc, toolkitArgv);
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

void ExitOnSigterm(int) {
    KLOG_INF("About to exit due to SIGTERM");
    DisableThreadUnhandle();
    if (wxAppConsole* application = wxAppConsole::GetInstance()) application->ExitMainLoop();
    // The core's threads still run: no static object may be destroyed under them. The quick-exit
    // handler of main writes the last line.
    ExitCurrentProcess(-1);
}

void LogUnhandledException() {
    try {
        throw;
    } catch (const std::exception& error) {
        KLOG_ERR(error.what());
    } catch (...) {
        KLOG_ERR("Entry point Ex ??");
    }
}

}  // namespace Korvel::CORE
