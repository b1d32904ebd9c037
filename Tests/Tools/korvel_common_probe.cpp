// korvel_common_probe VERB [ARGS...]: runs one operation of the shared library.
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/StringConverter.h"

#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

using Korvel::Common::Logger;
using Korvel::Common::Paths;

namespace {

using Arguments = std::vector<std::string>;
using Verb = std::function<int(const Arguments&)>;

int Usage(const std::map<std::string, Verb>& verbs) {
    std::cerr << "usage: korvel_common_probe VERB [ARGS...]\nverbs:";
    for (const auto& [name, verb] : verbs) std::cerr << ' ' << name;
    std::cerr << '\n';
    return 2;
}

// log LEVEL MESSAGE...: writes each message at the level, as a program would after its start.
int Log(const Arguments& arguments) {
    if (arguments.size() < 2) {
        std::cerr << "usage: log LEVEL MESSAGE...\n";
        return 2;
    }
    const auto level = Korvel::Common::Conversions::StringConverter::ParseInteger<int>(arguments[0]);
    if (!level || *level < 1 || *level > 8) {
        std::cerr << "level must be 1 to 8\n";
        return 2;
    }
    for (std::size_t i = 1; i < arguments.size(); ++i)
        Logger::Write(static_cast<Logger::Level>(*level), arguments[i], __FILE__, __LINE__, "ProbeLog");
    std::cout << Logger::GetInstance()->GetCurrentLogFile().string() << '\n';
    return 0;
}

// paths: prints every service and user folder, and the configuration file path.
int PrintPaths(const Arguments&) {
    const std::map<Paths::Type, std::string> kinds{
        {Paths::Base, "base"}, {Paths::Logs, "logs"}, {Paths::Temp, "temp"}, {Paths::Data, "data"}, {Paths::Out, "out"}};
    for (const auto& [type, name] : kinds) std::cout << "service." << name << '\t' << Paths(type).AppData().string() << '\n';
    for (const auto& [type, name] : kinds) std::cout << "user." << name << '\t' << Paths(type).UserDir().string() << '\n';
    std::cout << "executable\t" << Paths::ExecutablePathWithName().string() << '\n';
    std::cout << "config\t" << Paths::LogFile().string() << '\n';
    return 0;
}

int Version(const Arguments&) {
    std::cout << GetAgentVersion() << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::map<std::string, Verb> verbs{{"log", Log}, {"paths", PrintPaths}, {"version", Version}};
    if (argc < 2) return Usage(verbs);
    const auto verb = verbs.find(argv[1]);
    if (verb == verbs.end()) return Usage(verbs);

    // The programs' start order: logger, main thread name, folders, then log file and level.
    Logger* logger = Logger::GetInstance();
    logger->RegisterThreadName(std::this_thread::get_id(), "MAIN");
    Paths(Paths::Base).CreateFolderStructure();
    logger->SetLogNameAndLevel();

    try {
        return verb->second(Arguments(argv + 2, argv + argc));
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << '\n';
        return 1;
    }
}
