// nuclix_service_doubles: the service program's entry over the core's test doubles. The same main
// as Korvel.Agent.NuclixService, with a factory that hands out the Tests/Support doubles and logs each
// call ("Double <entry>"), so that a program test reads from the log what the cores asked for. The
// registration is always refused, so the service's start sequence waits at its first registration.
// While the file "hold-upload" exists in the working folder, the upload double waits (60 s at most).
#include "Base/Common/Util/Utf8Locale.h"
#include "CORE/Applications/ServiceProgram.h"
#include "Tests/Support/FakeClientManager.h"
#include "Tests/Support/FakeCoreFactory.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;

class LoggingCoreFactory : public Korvel::Testing::FakeCoreFactory {
public:
    std::shared_ptr<Korvel::CORE::IConfigurationManager> CreateConfigurationManager(
        std::weak_ptr<Korvel::Common::IDataBase> database,
        std::optional<Korvel::Common::AgentConfigurationInfo> initial) override {
        KLOG_INF("Double CreateConfigurationManager");
        return FakeCoreFactory::CreateConfigurationManager(std::move(database), std::move(initial));
    }
    std::shared_ptr<Korvel::CORE::ICoreCommunicationSystem> CreateCommunicationSystem(
        std::weak_ptr<Korvel::Common::IDataBase> database, Korvel::Common::CodeModes mode,
        std::weak_ptr<Korvel::Common::IIdentificationSystem> identification) override {
        KLOG_INF("Double CreateCommunicationSystem mode " + std::to_string(static_cast<int>(mode)));
        return FakeCoreFactory::CreateCommunicationSystem(std::move(database), mode, std::move(identification));
    }
    std::shared_ptr<Korvel::CORE::ICoreModule> CreateCoreModule(
        std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies, Korvel::Common::CodeModes mode,
        std::weak_ptr<Korvel::CORE::IConfigurationManager> manager) override {
        KLOG_INF("Double CreateCoreModule");
        return FakeCoreFactory::CreateCoreModule(std::move(dependencies), mode, std::move(manager));
    }
    std::shared_ptr<Korvel::Common::IIdentificationSystem> CreateIdentificationSystem(
        std::weak_ptr<Korvel::Common::IDataBase> database, ChangeCallback onChange, std::uint64_t profile) override {
        KLOG_INF("Double CreateIdentificationSystem");
        return FakeCoreFactory::CreateIdentificationSystem(std::move(database), std::move(onChange), profile);
    }
    std::optional<std::string> GetToken() override {
        KLOG_INF("Double GetToken");
        return FakeCoreFactory::GetToken();
    }
    std::shared_ptr<Korvel::CORE::IClientManager> CreateUploadClient(
        std::weak_ptr<Korvel::Common::IDataBase>, const Korvel::Common::CommunicationsInfo&) override {
        KLOG_INF("Double CreateUploadClient");
        auto client = std::make_shared<Korvel::Testing::FakeClientManager>();
        client->onUpload = [] {
            for (auto waited = 0ms; std::filesystem::exists("hold-upload") && waited < 60s; waited += 50ms)
                std::this_thread::sleep_for(50ms);
        };
        return client;
    }
};

}  // namespace

int main(int argc, char** argv) {
    Korvel::Common::UseUtf8Locale();
    return Korvel::CORE::ServiceProgramMain(argc, argv, std::make_shared<LoggingCoreFactory>());
}
