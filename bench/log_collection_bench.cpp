// Log collection: the service's action 32032 "LogsRequest" on the agent's logs folder (zip of the
// tree, agent cipher, move into the out folder), its facade, identification and configuration
// manager replaced by the test doubles (the upload it starts answers at once).
// Settings (bench/log_collection.sh sets them): KORVEL_ROOT (the root prefix, holding the service
// layout whose logs folder is collected), KORVEL_CIPHER_MATERIAL (test-only key material) and
// KORVEL_BENCH_DIR (where the bench's own log goes, outside the collected folder).
// "--once" prints "<outbox file size> bytes in <seconds> s".
#include "Base/Common/ActionSystem/ActionParameters.h"
#include "Base/Common/ModuleSystem/ModuleDependencies.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "CORE/Actions/Service/ServiceActions.h"
#include "Tests/Support/FakeCommunicationSystem.h"
#include "Tests/Support/FakeConfigurationManager.h"
#include "Tests/Support/FakeIdentificationSystem.h"

#include "bench/BenchMain.h"

#include <filesystem>
#include <iostream>
#include <memory>

namespace {

using namespace Korvel;

/// One collection of the logs folder; answers the size of the file it left in the outbox.
std::uint64_t CollectLogs() {
    auto communication = std::make_shared<Testing::FakeCommunicationSystem>();
    auto identification = std::make_shared<Testing::FakeIdentificationSystem>();
    auto configuration = std::make_shared<Testing::FakeConfigurationManager>();
    auto dependencies = std::make_shared<Common::ModuleDependencies>(
        std::weak_ptr<Common::IActionSystem>(), configuration->GetCopy(), std::weak_ptr<Common::IDataBase>(),
        communication, std::weak_ptr<Common::IModule>(), identification, Common::SERVICE_MODE);
    CORE::ServiceActions::ActionMap map;
    const CORE::ServiceActions::ActionMapper mapper = [](unsigned code, const Common::ActionParameters& parameters) {
        Common::ModuleAction action(parameters);
        action.SetActionCode(code);
        return action;
    };
    std::uint64_t size = 0;
    {
        CORE::ServiceActions service(dependencies, communication, map, mapper, configuration);
        // The task results are only queued: the flush the group would start needs an action system.
        communication->RegisterCallback(std::function<void()>([] {}));
        Common::ActionParameters parameters;
        parameters.Set<std::uint32_t>(Common::COMMON_PARAMETER_REQUEST_ID, 1);
        parameters.Set(CORE::ServiceActions::PARAMETER_REQUEST_ID, wxString("BENCH"));
        parameters.Set(CORE::ServiceActions::PARAMETER_COLLECTION_KIND, wxString("LogsRequest"));
        service.OnSendAgentLogs(parameters);
    }
    for (const auto& entry : std::filesystem::directory_iterator(Common::Paths(Common::Paths::Out).AppData()))
        size += entry.file_size();
    return size;
}

void BM_CollectLogs(benchmark::State& state) {
    for (auto _ : state) {
        const auto size = CollectLogs();
        state.PauseTiming();
        std::filesystem::remove_all(Common::Paths(Common::Paths::Out).AppData());
        state.ResumeTiming();
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_CollectLogs)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder = Bench::RequiredEnv("KORVEL_BENCH_DIR");
    Bench::RequiredEnv("KORVEL_ROOT");
    Common::Logger::SetLogName(folder / "bench.log");
    return Bench::RunOnceOrBenchmarks(argc, argv, CollectLogs);
}
