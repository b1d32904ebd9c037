// Probe verb of the fatal-signal handler: ends the probe the way a faulting agent thread does.
#include "Base/Common/Util/ProgramExit.h"
#include "Base/Common/Util/SignalHandling.h"
#include "Tests/Support/FaultSignal.h"
#include "Tests/Tools/ProbeVerbs.h"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <thread>

namespace Korvel::Probe {

namespace {

// fault fpe|int|segv: installs the handler and the program's terminate hook, then faults in a thread.
int Fault(const Arguments& arguments) {
    if (arguments.size() != 1) return UsageError("fault fpe|int|segv");
    std::set_terminate([] {
        Finally("Terminate called");
        std::abort();
    });
    const std::string kind = arguments[0];
    std::thread worker([kind] {
        SetThreadUnhandleCallback();
        if (kind == "fpe") {
            // What an integer division by zero delivers, without the division itself.
            Korvel::Testing::SendFaultSignal(SIGFPE, FPE_INTDIV);
        } else if (kind == "int") {
            std::raise(SIGINT);
        } else {
            std::raise(SIGSEGV);
        }
    });
    worker.join();
    return 3;  // not reached when the handler works
}

}  // namespace

void RegisterSignalVerbs(VerbTable& verbs) { verbs["fault"] = Fault; }

}  // namespace Korvel::Probe
