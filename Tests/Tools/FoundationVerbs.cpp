// Probe verbs of the logger, the folders and the version.
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/StringConverter.h"
#include "Tests/Tools/ProbeVerbs.h"

#include <iostream>

namespace Korvel::Probe {

namespace {

using Korvel::Common::Logger;
using Korvel::Common::Paths;

// log LEVEL MESSAGE...: writes each message at the level.
int Log(const Arguments& arguments) {
    if (arguments.size() < 2) return UsageError("log LEVEL MESSAGE...");
    const auto level = Korvel::Common::Conversions::StringConverter::ParseInteger<int>(arguments[0]);
    if (!level || *level < 1 || *level > 8) return UsageError("log LEVEL MESSAGE... (LEVEL 1 to 8)");
    for (std::size_t i = 1; i < arguments.size(); ++i)
        Logger::Write(static_cast<Logger::Level>(*level), arguments[i], __FILE__, __LINE__, "ProbeLog");
    std::cout << Logger::GetInstance()->GetCurrentLogFile().string() << '\n';
    return 0;
}

// paths: prints every service and user folder, the executable and the configuration file.
int PrintPaths(const Arguments&) {
    const std::map<Paths::Type, std::string> kinds{{Paths::Base, "base"},
                                                   {Paths::Logs, "logs"},
                                                   {Paths::Temp, "temp"},
                                                   {Paths::Data, "data"},
                                                   {Paths::Out, "out"}};
    for (const auto& [type, name] : kinds)
        std::cout << "service." << name << '\t' << Paths(type).AppData().string() << '\n';
    for (const auto& [type, name] : kinds)
        std::cout << "user." << name << '\t' << Paths(type).UserDir().string() << '\n';
    std::cout << "executable\t" << Paths::ExecutablePathWithName().string() << '\n';
    std::cout << "config\t" << Paths::LogFile().string() << '\n';
    return 0;
}

int Version(const Arguments&) {
    std::cout << GetAgentVersion() << '\n';
    return 0;
}

}  // namespace

void RegisterFoundationVerbs(VerbTable& verbs) {
    verbs["log"] = Log;
    verbs["paths"] = PrintPaths;
    verbs["version"] = Version;
}

}  // namespace Korvel::Probe
