// Database layer throughput: units of work with commit, name/value writes, contended units of
// work, and a bare SQLite autocommit insert on the same kind of file with the same connection
// settings (WAL, synchronous NORMAL) as the baseline.
#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "CORE/DataAccess/DataBase.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Korvel::Common::V2::DataBase;

std::filesystem::path g_folder;
std::atomic<long> g_counter{0};
double g_synchronous = -1;

std::string FreshFile(const std::string& name) {
    const auto file = g_folder / name;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
    return file.string();
}

void OpenV2(const std::string& file) {
    DataBase::OpenDataBase(file);
    if (!DataBase::ChangeJournalMode()) throw std::runtime_error("no WAL");
    DataBase unit;
    unit.ExecuteSentence("CREATE TABLE IF NOT EXISTS T (id INTEGER PRIMARY KEY, name TEXT, value TEXT)");
    unit.Commit();
}

// The synchronous setting of the pooled connection (1 = NORMAL, 2 = FULL, SQLite's default).
double Synchronous() {
    DataBase unit;
    const auto rows = unit.ExecuteSentence("PRAGMA synchronous");
    return std::stod(std::get<std::string>(rows.at(0).at(0)));
}

void BM_SqliteAutocommitInsert(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open(FreshFile("bare.sqlite3").c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 " CREATE TABLE T (id INTEGER PRIMARY KEY, name TEXT, value TEXT)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO T (name, value) VALUES (?1, ?2)", -1, &statement, nullptr);
    state.counters["synchronous"] = sqlite3_exec(
                                        db, "PRAGMA synchronous",
                                        [](void* out, int, char** values, char**) {
                                            *static_cast<double*>(out) = std::stod(values[0]);
                                            return 0;
                                        },
                                        &g_synchronous, nullptr) == SQLITE_OK
                                        ? g_synchronous
                                        : -1;
    long i = 0;
    for (auto _ : state) {
        const std::string name = "k" + std::to_string(i++);
        sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, "value", -1, SQLITE_STATIC);
        if (sqlite3_step(statement) != SQLITE_DONE) state.SkipWithError("insert failed");
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

void BM_UnitOfWorkInsertCommit(benchmark::State& state) {
    OpenV2(FreshFile("uow.sqlite3"));
    state.counters["synchronous"] = Synchronous();
    long i = 0;
    for (auto _ : state) {
        DataBase unit;
        unit.ExecuteSentence("INSERT INTO T (name, value) VALUES ('{1}', '{2}')",
                             {std::string("k") + std::to_string(i++), std::string("value")});
        unit.Commit();
    }
    DataBase::Close();
    state.SetItemsProcessed(state.iterations());
}

void BM_AgentDataSetString(benchmark::State& state) {
    const std::string file = FreshFile("agentdata.sqlite3");
    OpenV2(file);
    auto core = std::make_shared<Korvel::CORE::DataBase>(file);
    core->Open();
    Korvel::Common::AgentData data(core, "DATA");
    long i = 0;
    for (auto _ : state) {
        if (!data.SetString("k" + std::to_string(i++), "value")) state.SkipWithError("SetString failed");
    }
    core.reset();
    DataBase::Close();
    state.SetItemsProcessed(state.iterations());
}

void BM_UnitOfWorkContended(benchmark::State& state) {
    if (state.thread_index() == 0) OpenV2(FreshFile("contended.sqlite3"));
    for (auto _ : state) {
        DataBase unit;
        unit.ExecuteSentence("INSERT INTO T (name, value) VALUES ({1}, {2})",
                             {std::string("k") + std::to_string(g_counter++), std::string("value")});
        unit.Commit();
    }
    if (state.thread_index() == 0) DataBase::Close();
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_SqliteAutocommitInsert)->Iterations(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_UnitOfWorkInsertCommit)->Iterations(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_AgentDataSetString)->Iterations(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_UnitOfWorkContended)->Threads(8)->Iterations(1250)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Everything, the agent's log included, stays in one temporary folder.
    const char* root = std::getenv("KORVEL_ROOT");
    std::string folder = root ? root : "";
    if (folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvel-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return 1;
        folder = pattern;
        setenv("KORVEL_ROOT", folder.c_str(), 1);
    }
    g_folder = std::filesystem::path(folder) / "db";
    std::filesystem::create_directories(g_folder);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!root) std::filesystem::remove_all(folder);
    return 0;
}
