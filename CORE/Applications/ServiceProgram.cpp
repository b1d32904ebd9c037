#include "CORE/Applications/ServiceProgram.h"

#include "Base/Common/Platform/ProgramStart.h"
#include "Base/Common/Util/AgentProcessFunctions.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/ProgramExit.h"
#include "Base/Common/Util/SignalHandling.h"
#include "CORE/Applications/ServiceApplication.h"
#include "CORE/Applications/ServiceArguments.h"
#include "CORE/Applications/TabuloApplication.h"
#include "CORE/Applications/TrayIcon.h"

#include <cstdlib>
#include <exception>
#include <thread>

namespace Korvel::CORE {

namespace {

void NormalExit() { Finally("Normal exit"); }

}  // namespace

int ServiceProgramMain(int argc, char** argv, std::shared_ptr<CoreFactory> factory) {
    Common::Platform::PrepareProgram();
    Common::Logger::Prepare();
    // Every end writes the last line: a return from main, exit, and the quick exit that ends the
    // service while its threads still run.
    std::atexit(NormalExit);
    std::at_quick_exit(NormalExit);
    std::set_terminate([] {
        Finally("Terminate called");
        std::abort();
    });
    Common::Logger::GetInstance()->RegisterThreadName(std::this_thread::get_id(), "MAIN");
    SetThreadUnhandleCallback();
    SetThreadName("Korvel.Agent.NuclixService");
    int result = 0;
    try {
        CreateFileSystemFolderStructure();
        const auto arguments = ParseArguments(argv, argc);
        const int mode = ProcessArguments(arguments);
        Common::Logger::GetInstance()->SetLogNameAndLevel();
        FirstMessage();
        switch (mode) {
        case SERVICE_RUN_MODE:
            CloseOtherAgentProcess();
            result = RunAs<ServiceApplication>(argc, argv, std::move(factory));
            break;
        case TABULO_INVENTORY_RUN_MODE:
            result = RunAs<TabuloApplication>(argc, argv, std::move(factory));
            break;
        case AGENT_ICON_RUN_MODE:
            LaunchIconMac(arguments);
            break;
        default:
            break;
        }
    } catch (const std::exception& error) {
        KLOG_ERR(error.what());
        result = -1;
    } catch (...) {
        Common::Logger::Trace(L"COREService faltal Ex");
        result = -1;
    }
    return result;
}

}  // namespace Korvel::CORE
