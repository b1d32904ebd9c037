// Probe verbs of the folder archive and the configuration document.
#include "Base/Common/Entities/Configuration/AgentConfigurationInfo.h"
#include "Base/Common/Util/FolderCompressor.h"
#include "Tests/Tools/ProbeVerbs.h"

#include <iostream>
#include <iterator>

namespace Korvel::Probe {

namespace {

// zip-folder DIR ZIP: archives the folder; exit status 0 when the archive is complete.
int ZipFolder(const Arguments& arguments) {
    if (arguments.size() != 2) return UsageError("zip-folder DIR ZIP");
    return Korvel::Common::FolderCompressor::CompressFolder(arguments[0], arguments[1]) ? 0 : 1;
}

// config-print: reads a profile from standard input and prints the stored form.
int ConfigPrint(const Arguments& arguments) {
    if (!arguments.empty()) return UsageError("config-print < profile.json");
    const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    Korvel::Common::AgentConfigurationInfo configuration;
    configuration = text;
    std::cout << configuration << '\n';
    return 0;
}

}  // namespace

void RegisterConfigVerbs(VerbTable& verbs) {
    verbs["zip-folder"] = ZipFolder;
    verbs["config-print"] = ConfigPrint;
}

}  // namespace Korvel::Probe
