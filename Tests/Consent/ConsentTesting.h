#pragma once

// The remote-support module in the service as the core runs it for a consent: the real service-side
// IPC endpoint, the core's own module (one action group, the one that takes the endpoint's
// messages) and the remote-support module behind its module gate. Only the server end is the fake
// communication system (what the module queues for the server is read from it).
#include "Base/Common/Platform/Host/HostProcessTable.h"
#include "Base/Common/Platform/Host/HostUserDirectory.h"
#include "CORE/Actions/CoreActionsBase.h"
#include "CORE/Business/Module.h"
#include "CORE/CommunicationSystem/IPC/IPCCore.h"
#include "Modules/HELVIO/HelvioModule.h"
#include "Tests/Helvio/HelvioTesting.h"
#include "Tests/IPC/IPCTestSupport.h"
#include "Tests/Support/FakeConfigurationManager.h"
#include "Tests/Support/ListModuleValidator.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// The fake communication system whose IPC part is a real service-side endpoint.
class ServiceIpcBridge : public FakeCommunicationSystem {
public:
    void Attach(std::shared_ptr<Korvel::CORE::IPCCore> endpoint) {
        std::lock_guard lock(_endpointMutex);
        _endpoint = std::move(endpoint);
    }
    bool IPCSendMessage(const Korvel::Common::IPCMessage& message, unsigned long long sessionId) override {
        (void)FakeCommunicationSystem::IPCSendMessage(message, sessionId);  // recorded
        const auto endpoint = Endpoint();
        return endpoint && endpoint->IPCSendMessage(message, sessionId);
    }
    std::map<std::uint64_t, Korvel::Common::IPCSessionData> GetUsersList() override {
        const auto endpoint = Endpoint();
        return endpoint ? endpoint->GetUsersList() : std::map<std::uint64_t, Korvel::Common::IPCSessionData>{};
    }

private:
    std::shared_ptr<Korvel::CORE::IPCCore> Endpoint() {
        std::lock_guard lock(_endpointMutex);
        return _endpoint;
    }
    std::mutex _endpointMutex;
    std::shared_ptr<Korvel::CORE::IPCCore> _endpoint;
};

/// One consent's outcome as the server reads the queued result.
struct ConsentResult {
    std::string status;
    std::string response;  // the session's "response"
};

class ConsentFixture : public HelvioFixture {
protected:
    ConsentFixture() {
        // Real time (the queues wait on it) and the real process checks of the registrations.
        root.UseHostClock();
        auto services = Korvel::Common::Platform::Current();
        services.processTable = std::make_shared<Korvel::Common::Platform::Host::HostProcessTable>();
        services.userDirectory = std::make_shared<Korvel::Common::Platform::Host::HostUserDirectory>();
        Korvel::Common::Platform::Replace(std::move(services));
        // Keep-alives every second would rotate a detailed log within the test.
        Korvel::Common::Logger::GetInstance()->SetLogLevel(std::string("4"));
        communication = bridge;
        times.io = std::chrono::milliseconds(1000);
        times.pingPeriod = std::chrono::milliseconds(1000);
        times.channelPause = std::chrono::milliseconds(50);
        times.createRetryPause = std::chrono::milliseconds(200);
        times.registerQueueRetryPause = std::chrono::milliseconds(200);
    }
    ~ConsentFixture() override {
        bridge->Attach(nullptr);
        endpoint.reset();
        coreModule.reset();
        helvio.reset();  // the service side removed its queues as it went
    }

    /// The service side over the fixture's queue names, taking registrations of that program only;
    /// the core module and the remote-support module behind it.
    void StartService(const std::filesystem::path& userProgram) {
        endpoint = std::make_shared<Korvel::CORE::IPCCore>(
            [bridge = bridge.get()](const Korvel::Common::IPCMessage& message, std::uint64_t sender) {
                (void)bridge->FireIpcMessage(message, sender);
            },
            nullptr, names, times, userProgram);
        bridge->Attach(endpoint);
        // The core module gets dependencies of its own, so that the plug-in's tray requests still
        // reach the fixture's recording core module.
        coreDependencies = ServiceDependencies();
        coreModule = std::make_shared<Korvel::CORE::Module>(
            coreDependencies, Korvel::Common::SERVICE_MODE, configuration,
            [](std::weak_ptr<Korvel::Common::ModuleDependencies> deps, Korvel::CORE::Module::ActionMap&,
               std::shared_ptr<Korvel::CORE::ICoreCommunicationSystem> facade,
               const Korvel::CORE::Module::ActionMapper& mapper,
               std::weak_ptr<Korvel::CORE::IConfigurationManager> manager) {
                std::vector<std::unique_ptr<Korvel::CORE::CoreActionsBase>> groups;
                // The core's base group alone: it registers the IPC handler with the facade and has
                // no codes of its own.
                groups.push_back(std::make_unique<Korvel::CORE::CoreActionsBase>(deps, facade, mapper, manager));
                return groups;
            });
        coreModule->InitalizeActions(coreModule, bridge);
        dependencies = ServiceDependencies();
        helvio = std::make_shared<Korvel::Helvio::HelvioModule>(dependencies);
        validator->valid = {{HELVIO, helvio}};
        coreModule->SetModuleValidator(validator);
    }

    /// Runs a 30000 request of the token for technician "Tech One", consent asked, id 77.
    void RequestSession() {
        Korvel::Common::ActionParameters parameters;
        parameters.Set<wxString>(Korvel::Helvio::HelvioActions::SESSION_TOKEN_PARAMETER, wxString("T0k3n"));
        parameters.Set<wxString>(Korvel::Helvio::HelvioActions::USERNAME_PARAMETER, wxString("Tech One"));
        parameters.Set<std::uint32_t>(Korvel::Common::COMMON_PARAMETER_REQUEST_ID, 77);
        auto action = helvio->GetAction(Korvel::Helvio::HelvioActions::NEW_SESSION_ACTION, parameters);
        ASSERT_TRUE(action.GetFunction());
        (void)action.GetFunction()();
    }

    /// Number of actions with that code handed to the action system so far.
    std::size_t QueuedActions(unsigned int code) {
        std::lock_guard lock(mutex);
        std::size_t count = 0;
        for (const auto& action : queued) count += action.GetActionCode() == code ? 1 : 0;
        return count + static_cast<std::size_t>(std::count(ran.begin(), ran.end(), code));
    }

    /// The session results queued for the server, oldest first.
    std::vector<ConsentResult> Results() {
        std::vector<ConsentResult> results;
        for (const auto& request : communication->Queued()) {
            if (request.applicationCode != 30u || request.actionCode != 2u) continue;
            const auto tree = Json(request.message.utf8_string());
            const auto session = Json(::Base64Decode(tree.get<std::string>("response")));
            results.push_back({tree.get<std::string>("status"), session.get<std::string>("response", "")});
        }
        return results;
    }

    std::shared_ptr<ServiceIpcBridge> bridge = std::make_shared<ServiceIpcBridge>();
    Korvel::CORE::IPCQueueNames names = IPC::UniqueQueueNames();
    Korvel::CORE::IPCTimes times;
    std::shared_ptr<Korvel::CORE::IPCCore> endpoint;
    std::shared_ptr<FakeConfigurationManager> configuration = std::make_shared<FakeConfigurationManager>();
    std::shared_ptr<ListValidator> validator = std::make_shared<ListValidator>();
    std::shared_ptr<Korvel::Common::ModuleDependencies> coreDependencies;
    std::shared_ptr<Korvel::CORE::Module> coreModule;
    std::shared_ptr<Korvel::Helvio::HelvioModule> helvio;
};

}  // namespace Korvel::Testing
