// korvel_tabulo_probe VERB [OPTIONS]: runs the file harvest of the asset-inventory plug-in over a
// real tree, so that its timing and what it writes can be checked with outside tools.
//   scan --root T --ext E ...   walks only (no database); prints "files N" and "milliseconds M"
//   run --root T --ext E ... [--exclude-path P] [--exclude-file N] [--incremental]
//       one harvest run on the agent database; prints the encrypted document's path (maybe empty);
//       exits 1 when the run did not succeed
//   compare --files N
//       stores a baseline and a current list of N files each (1 % new, 1 % removed, 1 % modified)
//       on the agent database and prints the milliseconds of each step and the counts found
//   document-default OUT                   writes the empty asset-inventory document
//   document-sample APPS SERVICES OUT      writes the benchmark's filled document
//   document-roundtrip IN OUT              reads IN back as the previous document and writes it
//       again; exits 1 with the reader's message when IN cannot be read
//   inventory-diff PREV CUR                prints the incremental document of two full documents;
//       exits 1 after "null" when nothing changed, 2 with the reader's message when one cannot be read
//   collect users|printers|drives|shares|cdrom|usb|keyboards|displays
//       runs one collector on this machine and prints the object of its document keys
//   edid                                   one display record per EDID line of standard input
//   inventory [--incremental] [--dmi-dump FILE]
//       one asset-inventory run under KORVEL_ROOT with the identification system on the agent
//       database there (FILE served as the firmware's SMBIOS table); prints the outbox file;
//       exits 1 when the run throws
//   services                               one JSON line per launchd daemon record (the folders
//       below KORVEL_ROOT, the run states from this machine's processes)
//   sessions                               the login-session table of the remote administration,
//       one JSON array per row, titles first (the login records below KORVEL_ROOT)
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/JSON.h"
#include "Base/Common/DataAccess/SQLiteNames.h"
#include "Base/Common/DataAccess/Schemas/GeneralSchema.h"
#include "Base/Common/Platform/ProgramStart.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/Utf8Locale.h"
#include "CORE/DataAccess/DataBase.h"
#include "CORE/IdentificationSystem/IdentificationSystem.h"
#include "Modules/TABULO/FILREX/Data/FilrexDataSource.h"
#include "Modules/TABULO/FILREX/FileHarvester.h"
#include "Modules/TABULO/FILREX/FilrexInventory.h"
#include "Modules/TABULO/FILREX/FilrexPrinter.h"
#include "Modules/TABULO/IncrementalInventory/TabuloIncrementalInventory.h"
#include "Modules/TABULO/TabuloInventory.h"
#include "Tests/Tabulo/CollectorVerbs.h"
#include "Tests/Tabulo/InventorySample.h"
#include "Tests/Tools/ProbeStart.h"
#include "Tests/Tools/SmBiosDump.h"

#include <boost/property_tree/json_parser.hpp>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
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
                 "[--exclude-file N] [--incremental]\n"
                 "       korvel_tabulo_probe compare --files N\n"
                 "       korvel_tabulo_probe document-default OUT | document-sample APPS SERVICES OUT | "
                 "document-roundtrip IN OUT\n"
                 "       korvel_tabulo_probe inventory-diff PREV CUR\n"
                 "       korvel_tabulo_probe collect users|printers|drives|shares|cdrom|usb|keyboards|displays | edid\n"
                 "       korvel_tabulo_probe inventory [--incremental] [--dmi-dump FILE]\n"
                 "       korvel_tabulo_probe services | sessions\n";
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

std::filesystem::path OpenAgentDataBase() {
    using Korvel::Common::V2::DataBase;
    const auto path = Korvel::Common::Paths(Korvel::Common::Paths::Data).AppData() /
                      Korvel::Common::SQLiteNames::SQLITE_CURRENT_DATABASE_NAME;
    DataBase::OpenDataBase(path.string());
    if (!DataBase::IsInitialized()) return {};
    DataBase::ChangeJournalMode();
    Korvel::Common::V2::DataBaseSchema::CreateTables();
    return path;
}

// inventory [--incremental] [--dmi-dump FILE]: one run; the outbox file it left, or 1 when it threw.
int InventoryRun(const std::vector<std::string>& arguments) {
    bool incremental = false;
    std::string dump;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--incremental")
            incremental = true;
        else if (arguments[i] == "--dmi-dump" && i + 1 < arguments.size())
            dump = arguments[++i];
        else
            return Usage();
    }
    if (!dump.empty() && !Korvel::Probe::ServeDump(dump)) return 1;
    const auto path = OpenAgentDataBase();
    if (path.empty()) {
        std::cerr << "cannot open the agent database\n";
        return 1;
    }
    const auto database = std::make_shared<Korvel::CORE::DataBase>(path.string());
    if (!database->Open()) {
        std::cerr << "cannot open the agent database\n";
        return 1;
    }
    const auto identification = std::make_shared<Korvel::CORE::IdentificationSystem>(
        database, [](Korvel::CORE::IdentificationSystem::ChangeType) {}, 0);
    const auto out = Korvel::Common::Paths(Korvel::Common::Paths::Out).AppData();
    const auto before =
        std::filesystem::exists(out) ? std::filesystem::directory_iterator(out) : std::filesystem::directory_iterator();
    std::set<std::filesystem::path> earlier;
    for (const auto& entry : before) earlier.insert(entry.path());
    try {
        Korvel::Tabulo::TabuloInventory(database, identification, Korvel::Common::TabuloConfigurationInfo(),
                                        Korvel::Common::CommunicationsInfo(), 0)
            .GenerateInventory(incremental);
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << '\n';
        return 1;
    }
    for (const auto& entry : std::filesystem::directory_iterator(out))
        if (!earlier.contains(entry.path())) std::cout << entry.path().string() << '\n';
    return 0;
}

// A list of `count` files in folders of 50; `shift` moves the window of names, `touched` files
// from the start get another modification time.
Korvel::Tabulo::V2::FilrexBuffer SyntheticList(std::size_t count, std::size_t shift, std::size_t touched) {
    Korvel::Tabulo::V2::FilrexBuffer buffer(count);
    const auto extension = buffer.AddExtension("TXT");
    for (std::size_t i = shift; i < count + shift; ++i) {
        Korvel::Tabulo::V2::FilrexFileInfo record;
        const std::string folder = "/data/folder" + std::to_string(i / 50);
        record.fileName = "file" + std::to_string(i);
        record.absolutePath = folder + "/" + record.fileName + ".txt";
        record.pathId = buffer.AddParentPath(folder);
        record.extensionId = extension;
        record.size = static_cast<std::int64_t>(i);
        record.lastModification = 1700000000000 + (i < shift + touched ? 1000 : 0);
        buffer.Insert(std::move(record));
    }
    return buffer;
}

int Compare(std::size_t count) {
    using Korvel::Tabulo::V2::FilrexDataSource;
    const auto path = OpenAgentDataBase();
    if (path.empty()) return 1;
    const auto milliseconds = [](auto&& step) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = step();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        return std::make_pair(took.count(), result);
    };
    const std::size_t percent = std::max<std::size_t>(count / 100, 1);
    const auto baseline = SyntheticList(count, 0, 0);
    const auto current = SyntheticList(count, percent, percent);
    const auto [saveMs, saved] = milliseconds([&] { return FilrexDataSource::SaveBuffer(baseline, false); });
    std::error_code error;
    const auto wal = std::filesystem::file_size(path.string() + "-wal", error);
    milliseconds([&] { return FilrexDataSource::SaveBuffer(current, true); });
    const auto [newMs, added] = milliseconds([] { return FilrexDataSource::getNewFiles(); });
    const auto [removedMs, removed] = milliseconds([] { return FilrexDataSource::getRemoveFiles(); });
    const auto [modifiedMs, modified] = milliseconds([] { return FilrexDataSource::getModifiedFiles(); });
    Korvel::Tabulo::V2::FilrexPrinter printer;
    const auto [documentMs, document] = milliseconds([&] { return printer.CreateJSON("bench", false); });
    std::cout << "save_ms " << saveMs << " ok " << saved << " wal_bytes " << (error ? 0 : wal) << '\n'
              << "new_ms " << newMs << " rows " << added.size() << '\n'
              << "removed_ms " << removedMs << " rows " << removed.size() << '\n'
              << "modified_ms " << modifiedMs << " rows " << modified.size() << '\n'
              << "document_ms " << documentMs << " bytes " << document.size() << std::endl;
    Korvel::Common::V2::DataBase::Close();
    return 0;
}

int Run(const Options& options) {
    using Korvel::Common::V2::DataBase;
    if (OpenAgentDataBase().empty()) return 1;

    std::string document;
    Korvel::Tabulo::V2::FilrexInventory run([&](const std::string& answer) { document = answer; }, "probe-guid");
    for (const auto& [kind, texts] : options.configuration) run.SetConfig(kind, texts);
    run.StartHarvester(options.incremental);
    std::cout << document << std::endl;
    DataBase::Close();
    return run.IsSuccess() ? 0 : 1;
}

void WriteDocument(const Korvel::Tabulo::InventoryTabuloInfo& document, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << static_cast<json::JSON>(document).strUgly();
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

// The document verbs.
int Document(const std::vector<std::string>& arguments) {
    const std::string& verb = arguments[0];
    if (verb == "document-default" && arguments.size() == 2) {
        WriteDocument(Korvel::Tabulo::InventoryTabuloInfo(), arguments[1]);
        return 0;
    }
    if (verb == "document-sample" && arguments.size() == 4) {
        WriteDocument(Korvel::Testing::SampleInventory(std::stoul(arguments[1]), std::stoul(arguments[2])),
                      arguments[3]);
        return 0;
    }
    if (verb == "document-roundtrip" && arguments.size() == 3) {
        boost::property_tree::ptree tree;
        boost::property_tree::read_json(arguments[1], tree);
        WriteDocument(Korvel::Tabulo::InventoryTabuloInfo(tree), arguments[2]);
        return 0;
    }
    return Usage();
}

int InventoryDiff(const std::string& previousPath, const std::string& currentPath) {
    std::unique_ptr<Korvel::Tabulo::InventoryTabuloInfo> documents[2];
    try {
        const std::string* paths[2] = {&previousPath, &currentPath};
        for (int i = 0; i < 2; ++i) {
            boost::property_tree::ptree tree;
            boost::property_tree::read_json(*paths[i], tree);
            documents[i] = std::make_unique<Korvel::Tabulo::InventoryTabuloInfo>(tree);
        }
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << '\n';
        return 2;
    }
    const auto result = Korvel::Tabulo::TabuloIncrementalInventory(std::move(documents[0]), std::move(documents[1]))
                            .GenerateIncrementalInventoryTabulo();
    const json::JSON document = *result;
    std::cout << document.strUgly() << std::endl;
    return document.IsNull() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    Korvel::Common::UseUtf8Locale();
    Korvel::Common::Platform::PrepareProgram();
    if (argc < 2) return Usage();
    const std::string verb = argv[1];
    if (verb == "inventory-diff") {
        if (argc != 4) return Usage();
        return InventoryDiff(argv[2], argv[3]);
    }
    if (verb.starts_with("document-")) {
        try {
            return Document(std::vector<std::string>(argv + 1, argv + argc));
        } catch (const std::exception& error) {
            std::cerr << "error: " << error.what() << '\n';
            return 1;
        }
    }
    if (verb == "inventory") {
        try {
            Korvel::Testing::StartProbeLogging();
            return InventoryRun(std::vector<std::string>(argv + 2, argv + argc));
        } catch (const std::exception& error) {
            std::cerr << "error: " << error.what() << '\n';
            return 1;
        }
    }
    if (verb == "collect" || verb == "edid" || verb == "services" || verb == "sessions") {
        try {
            Korvel::Testing::StartProbeLogging();
            const int status = Korvel::Testing::CollectorVerb(std::vector<std::string>(argv + 1, argv + argc));
            return status == 2 ? Usage() : status;
        } catch (const std::exception& error) {
            std::cerr << "error: " << error.what() << '\n';
            return 1;
        }
    }
    Options options;
    std::size_t compareCount = 0;
    if (verb == "compare") {
        if (argc != 4 || std::string(argv[2]) != "--files") return Usage();
        compareCount = std::stoul(argv[3]);
    } else if ((verb != "scan" && verb != "run") || !Parse(std::vector<std::string>(argv + 2, argv + argc), options)) {
        return Usage();
    }
    try {
        Korvel::Testing::StartProbeLogging();
        if (verb == "compare") return Compare(compareCount);
        return verb == "scan" ? Scan(options) : Run(options);
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << '\n';
        return 1;
    }
}
