// korvel_common_probe VERB [ARGS...]: runs one operation of the shared library, so that what it
// writes can be checked with outside tools.
#include "Base/Common/Platform/ProgramStart.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/Utf8Locale.h"
#include "Tests/Tools/ProbeStart.h"
#include "Tests/Tools/ProbeVerbs.h"

#include <iostream>
#include <thread>

namespace Korvel::Probe {

int UsageError(const std::string& usage) {
    std::cerr << "usage: korvel_common_probe " << usage << '\n';
    return 2;
}

}  // namespace Korvel::Probe

int main(int argc, char** argv) {
    Korvel::Common::UseUtf8Locale();
    Korvel::Common::Platform::PrepareProgram();
    using namespace Korvel::Probe;
    VerbTable verbs;
    RegisterFoundationVerbs(verbs);
    RegisterOutboxVerbs(verbs);
    RegisterSchemaVerbs(verbs);
    RegisterSecurityVerbs(verbs);
    RegisterJsonVerbs(verbs);
    RegisterEntitiesVerbs(verbs);
    RegisterConfigVerbs(verbs);
    RegisterDataAccessVerbs(verbs);
    RegisterCommandVerbs(verbs);
    RegisterConverterVerbs(verbs);
    RegisterSignalVerbs(verbs);
    RegisterInventoryVerbs(verbs);
    RegisterNetworkVerbs(verbs);
    RegisterServerLinkVerbs(verbs);
    RegisterIdentityVerbs(verbs);
    RegisterClientManagerVerbs(verbs);
    RegisterHubVerbs(verbs);

    const auto verb = argc >= 2 ? verbs.find(argv[1]) : verbs.end();
    if (verb == verbs.end()) {
        std::cerr << "usage: korvel_common_probe VERB [ARGS...]\nverbs:";
        for (const auto& entry : verbs) std::cerr << ' ' << entry.first;
        std::cerr << '\n';
        return 2;
    }

    try {
        Korvel::Testing::StartProbeLogging();

        return verb->second(Arguments(argv + 2, argv + argc));
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << '\n';
        return 1;
    }
}
