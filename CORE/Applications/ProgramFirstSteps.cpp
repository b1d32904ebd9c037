#include "CORE/Applications/ProgramFirstSteps.h"

#include "Base/Common/Platform/ProgramStart.h"
#include "Base/Common/Util/AgentProcessFunctions.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/ProgramExit.h"
#include "Base/Common/Util/SignalHandling.h"
#include "CORE/Applications/ServiceArguments.h"

#include <cstdlib>
#include <exception>
#include <thread>

namespace Korvel::CORE {

namespace {

void NormalExit() { Finally("Normal exit"); }

}  // namespace

int RunProgramMain(int argc, char** argv, const ModeDispatch& dispatch) {
    Common::Platform::PrepareProgram();
    Common::Logger::Prepare();
    // Every end writes the last line: a return from main, exit, and the quick exit that ends the
    // program while its threads still run.
    std::atexit(NormalExit);
    std::at_quick_exit(NormalExit);
    std::set_terminate([] {
        Finally("Terminate called");
        std::abort();
    });
    KLOG_DET("Main running");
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
        result = dispatch(mode, arguments);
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
