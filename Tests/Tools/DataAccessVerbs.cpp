// Probe verbs of the database layer: the service's opening order and the name/value store.
#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Util/Logger.h"
#include "CORE/DataAccess/DataBase.h"
#include "Tests/Tools/ProbeVerbs.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

namespace Korvel::Probe {

namespace {

using Korvel::Common::V2::DataBase;

void RemoveDataBaseFiles(const std::string& path) {
    std::error_code error;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, error);
}

// db-init PATH [--hold]: open, integrity check (recreating a damaged file), WAL switch, close.
// With --hold the database stays open until a line (or end of input) arrives on standard input.
int DbInit(const Arguments& arguments) {
    if (arguments.empty() || arguments.size() > 2 || (arguments.size() == 2 && arguments[1] != "--hold"))
        return UsageError("db-init PATH [--hold]");
    const std::string& path = arguments[0];
    auto core = std::make_unique<Korvel::CORE::DataBase>(path);
    core->Open();
    DataBase::OpenDataBase(path);
    const bool sound = DataBase::CheckIntegrity();
    std::cout << "integrity " << (sound ? "ok" : "damaged") << '\n';
    if (!sound) {
        KLOG_ERR("Data Base V2 is Corrupt! Some data may be lost!");
        DataBase::Close();
        core->Close();
        // The companions go too: a stale write-ahead log would be replayed into the new file.
        RemoveDataBaseFiles(path);
        DataBase::OpenDataBase(path);
        core->Open();
    }
    if (core->ChangeJournalMode())
        KLOG_INF("Database journal mode set to WAL");
    else
        KLOG_ERR("Unable to set Database Journal Mode to WAL");
    const bool wal = DataBase::ChangeJournalMode();
    if (wal)
        KLOG_INF("Database V2 journal mode set to WAL");
    else
        KLOG_ERR("Unable to set Database Journal Mode to WAL");
    std::cout << "journal_mode " << (wal ? "wal" : "other") << std::endl;
    if (arguments.size() == 2) {
        std::cout << "holding" << std::endl;
        std::string line;
        std::getline(std::cin, line);
    }
    DataBase::Close();
    core.reset();
    return wal ? 0 : 1;
}

// db-write PATH COUNT: the service's opening order (both layers, write-ahead log), then numbers 1 to
// COUNT committed one per transaction, the odd ones by the core layer into CRASH_CORE and the even
// ones by the shared layer into CRASH_SHARED; prints "committed N" after each commit. For crash
// tests that kill it part-way.
int DbWrite(const Arguments& arguments) {
    if (arguments.size() != 2) return UsageError("db-write PATH COUNT");
    const std::string& path = arguments[0];
    const unsigned long count = std::stoul(arguments[1]);
    auto core = std::make_unique<Korvel::CORE::DataBase>(path);
    if (!core->Open()) return 1;
    DataBase::OpenDataBase(path);
    if (!DataBase::IsInitialized() || !core->ChangeJournalMode() || !DataBase::ChangeJournalMode()) return 1;
    {
        DataBase unit;
        unit.ExecuteSentence("CREATE TABLE IF NOT EXISTS CRASH_CORE (n INTEGER NOT NULL)");
        unit.ExecuteSentence("CREATE TABLE IF NOT EXISTS CRASH_SHARED (n INTEGER NOT NULL)");
        unit.Commit();
    }
    for (unsigned long n = 1; n <= count; ++n) {
        if (n % 2 == 1) {
            if (!core->Set("CRASH_CORE", {{"n", std::uint64_t{n}}}, std::nullopt, nullptr)) return 1;
        } else {
            DataBase unit;
            unit.ExecuteSentence("INSERT INTO CRASH_SHARED (n) VALUES ({1})", {static_cast<std::uint64_t>(n)});
            unit.Commit();
        }
        std::cout << "committed " << n << std::endl;
    }
    DataBase::Close();
    core.reset();
    return 0;
}

// agentdata PATH TABLE set NAME VALUE | get NAME | delete NAME
int AgentDataVerb(const Arguments& arguments) {
    const char* usage = "agentdata PATH TABLE set NAME VALUE | get NAME | delete NAME";
    if (arguments.size() < 4) return UsageError(usage);
    const std::string& action = arguments[2];
    if ((action == "set") != (arguments.size() == 5) || (action != "set" && action != "get" && action != "delete"))
        return UsageError(usage);
    DataBase::OpenDataBase(arguments[0]);
    auto core = std::make_shared<Korvel::CORE::DataBase>(arguments[0]);
    if (!core->Open()) return 1;
    int status = 0;
    {
        Korvel::Common::AgentData data(core, arguments[1]);
        if (action == "set") {
            status = data.SetString(arguments[3], arguments[4]) ? 0 : 1;
        } else if (action == "delete") {
            status = data.DeleteRegistry(arguments[3]) ? 0 : 1;
        } else if (const auto value = data.GetData(arguments[3])) {
            std::cout << *value << '\n';
        } else {
            status = 3;
        }
    }
    core.reset();
    DataBase::Close();
    return status;
}

}  // namespace

void RegisterDataAccessVerbs(VerbTable& verbs) {
    verbs["db-init"] = DbInit;
    verbs["agentdata"] = AgentDataVerb;
    verbs["db-write"] = DbWrite;
}

}  // namespace Korvel::Probe
