// Korvel.Agent.NuclixService: the service, the one-shot inventory and the tray-icon modes. The
// program's real collaborators are made here, in one place.
#include "Base/Common/Util/Utf8Locale.h"
#include "CORE/Applications/ServiceProgram.h"

int main(int argc, char** argv) {
    Korvel::Common::UseUtf8Locale();
    return Korvel::CORE::ServiceProgramMain(argc, argv, std::make_shared<Korvel::CORE::CoreFactory>());
}
