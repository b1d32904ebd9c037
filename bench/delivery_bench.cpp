// One software-delivery package taken from the management-server stand-in by `Package::Download`
// through the real communication system: the HEAD record (size, date, SHA-256), the GET into the
// download folder, the provider's size and digest checks, and the copy into the execution folder.
// Settings (bench/delivery.sh sets them): KORVEL_ROOT (the root prefix of the service layout),
// KORVEL_BENCH_URL (the node URL), KORVEL_BENCH_PACKAGE (the package id the stand-in serves) and
// KORVEL_HTTP_PACING_MS=0. "--once" prints "<copied bytes> bytes in <seconds> s" after one download;
// every round starts from an empty download folder and a new execution folder.
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/Schemas/GeneralSchema.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "CORE/CommunicationSystem/CommunicationSystem.h"
#include "CORE/DataAccess/DataBase.h"
#include "CORE/IdentificationSystem/StoredIdentity.h"
#include "Modules/DELVAR/Package.h"
#include "Modules/DELVAR/Project.h"

#include "bench/BenchMain.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

namespace {

using namespace Korvel;
namespace fs = std::filesystem;

constexpr std::int64_t EXECUTION_ID = 1;

/// The service's database, folders and communication system, made once per process.
struct Service {
    Service() {
        Common::Logger::GetInstance()->RegisterThreadName(std::this_thread::get_id(), "MAIN");
        Common::Paths(Common::Paths::Base).CreateFolderStructure();
        Common::Logger::GetInstance()->SetLogNameAndLevel();
        const auto file = Common::Paths(Common::Paths::Data).AppData() / "bench.sqlite3";
        Common::V2::DataBase::OpenDataBase(file.string());
        database = std::make_shared<CORE::DataBase>(file.string());
        if (!database->Open() || !Common::V2::DataBaseSchema::CreateTables()) {
            std::cerr << "the database did not open\n";
            std::exit(1);
        }
        communication = std::make_shared<CORE::CommunicationSystem>(database, Common::SERVICE_MODE, identity);
        Common::CommunicationsInfo settings;
        settings.port = 8080;
        settings.serverAddress.push(Bench::RequiredEnv("KORVEL_BENCH_URL"));
        communication->Set(settings);
        communication->StartFileProvider();
    }

    std::shared_ptr<CORE::DataBase> database;
    // The identity as a service left it on disk (none here: the reports carry an empty GUID).
    std::shared_ptr<CORE::StoredIdentity> identity = std::make_shared<CORE::StoredIdentity>();
    std::shared_ptr<CORE::CommunicationSystem> communication;
    std::shared_ptr<Delvar::PerformerFactory> performers = std::make_shared<Delvar::PerformerFactory>();
};

Service& TheService() {
    static Service service;
    return service;
}

std::uint64_t DownloadOnce() {
    auto& service = TheService();
    std::error_code ignored;
    fs::remove_all(Delvar::Project::GetDownloadDirectory(), ignored);
    fs::remove_all(Delvar::Project::GetExecutionDirectory(EXECUTION_ID), ignored);
    Delvar::ExecutionInfo execution;
    execution.id = EXECUTION_ID;
    execution.projectId = 1;
    execution.projectType = 1;
    Delvar::PackageInfo info;
    info.id = std::stoll(Bench::RequiredEnv("KORVEL_BENCH_PACKAGE"));
    info.name = "package";
    info.order = 1;
    info.executionId = EXECUTION_ID;
    info.executable = true;
    Delvar::Package package(info, Delvar::Project::GetDownloadDirectory(),
                            Delvar::Project::GetExecutionDirectory(EXECUTION_ID), service.communication,
                            service.database, service.identity, service.performers);
    if (package.Download(execution) != Delvar::PackageInfo::COPIED) {
        std::cerr << "the package was not downloaded and copied (see the service log)\n";
        std::exit(1);
    }
    return fs::file_size(package.GetPackageInfo().path);
}

void BM_DeliverPackage(benchmark::State& state) {
    std::uint64_t bytes = 0;
    for (auto _ : state) bytes += DownloadOnce();
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_DeliverPackage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The service's parts are made before any timing: a delivery in the service never makes them.
    TheService();
    return Bench::RunOnceOrBenchmarks(argc, argv, DownloadOnce);
}
