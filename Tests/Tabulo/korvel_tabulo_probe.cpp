// korvel_tabulo_probe VERB [OPTIONS]: runs the file harvest of the asset-inventory plug-in over a
// real tree, so that its timing and what it writes can be checked with outside tools.
//   scan --root T --ext E ...   walks only (no database); prints "files N" and "milliseconds M"
//   run --root T --ext E ... [--exclude-path P] [--exclude-file N] [--incremental]
//       one harvest run on the agent database; prints the encrypted document's path (maybe empty);
//       exits 1 when the run did not succeed
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/SQLiteNames.h"
#include "Base/Common/DataAccess/Schemas/GeneralSchema.h"
#include "Base/Common/Platform/ProgramStart.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Modules/TABULO/FILREX/FileHarvester.h"
#include "Modules/TABULO/FILREX/FilrexInventory.h"

#include <clocale>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Korvel::Tabulo::V2::ConfigScan;
using Korvel::Tabulo::V2::ConfigScanMap;

struct Options {
    ConfigScanMap configuration{{ConfigScan::IncludePath, {}},
                                {ConfigScan::IncludeExtension, {}},
                                {ConfigScan::ExcludePath, {}},
                                {ConfigScan::ExcludeFile, {}}};
    bool incremental = false;
};

int Usage() {
    std::cerr << "usage: korvel_tabulo_probe scan|run --root T --ext E [--ext E ...] [--exclude-path P] "
                 "[--exclude-file N] [--incremental]\n";
    return 2;
}

bool Parse(const std::vector<std::string>& arguments, Options& options) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--incremental") {
            options.incremental = true;
            continue;
        }
        if (i + 1 >= arguments.size()) return false;
        const std::string& value = arguments[++i];
        if (option == "--root")
            options.configuration[ConfigScan::IncludePath].insert(value);
        else if (option == "--ext")
            options.configuration[ConfigScan::IncludeExtension].insert(value);
        else if (option == "--exclude-path")
            options.configuration[ConfigScan::ExcludePath].insert(value);
        else if (option == "--exclude-file")
            options.configuration[ConfigScan::ExcludeFile].insert(value);
        else
            return false;
    }
    return !options.configuration[ConfigScan::IncludePath].empty();
}

int Scan(const Options& options) {
    Korvel::Tabulo::V2::FileHarvester harvester;
    harvester.SetConfigScan(options.configuration);
    harvester.Harvester();
    std::cout << "files " << harvester.GetBuffer().GetBufferFile().size() << '\n'
              << "milliseconds " << harvester.GetTotalScanTime() << std::endl;
    return 0;
}

int Run(const Options& options) {
    using Korvel::Common::V2::DataBase;
    const auto path = Korvel::Common::Paths(Korvel::Common::Paths::Data).AppData() /
                      Korvel::Common::SQLiteNames::SQLITE_CURRENT_DATABASE_NAME;
    DataBase::OpenDataBase(path.string());
    if (!DataBase::IsInitialized()) return 1;
    DataBase::ChangeJournalMode();
    Korvel::Common::V2::DataBaseSchema::CreateTables();

    std::string document;
    Korvel::Tabulo::V2::FilrexInventory run([&](const std::string& answer) { document = answer; }, "probe-guid");
    for (const auto& [kind, texts] : options.configuration) run.SetConfig(kind, texts);
    run.StartHarvester(options.incremental);
    std::cout << document << std::endl;
    DataBase::Close();
    return run.IsSuccess() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Korvel::Common::Platform::PrepareProgram();
    std::setlocale(LC_ALL, "");
    if (argc < 2) return Usage();
    const std::string verb = argv[1];
    Options options;
    if ((verb != "scan" && verb != "run") || !Parse(std::vector<std::string>(argv + 2, argv + argc), options))
        return Usage();
    try {
        using Korvel::Common::Logger;
        Logger* logger = Logger::GetInstance();
        logger->RegisterThreadName(std::this_thread::get_id(), "MAIN");
        Korvel::Common::Paths(Korvel::Common::Paths::Base).CreateFolderStructure();
        logger->SetLogNameAndLevel();
        return verb == "scan" ? Scan(options) : Run(options);
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << '\n';
        return 1;
    }
}
