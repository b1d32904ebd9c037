#include "Base/Common/Platform/ProgramStart.h"

#include <signal.h>

namespace Korvel::Common::Platform {

void PrepareProgram() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace Korvel::Common::Platform
