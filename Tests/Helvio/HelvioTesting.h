#pragma once

#include "Base/Common/ActionSystem/ActionResponse.h"
#include "Base/Common/Entities/DownloadFileResponseInfo.h"
#include "Base/Common/Entities/TrayIconInfo.h"
#include "Base/Common/Platform/RemoteSupportServices.h"
#include "Base/Common/Util/TextArchive.h"
#include "Modules/HELVIO/Actions/HelvioActions.h"
#include "Tests/Delvar/DelvarTesting.h"
#include "Tests/Tabulo/TabuloTesting.h"

#include <boost/serialization/string.hpp>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// A screen-sharing server that records its calls ("Activate", "SetPassword <pw>", "Restart") and
/// answers from flags.
class FakeScreenSharingServer : public Korvel::Common::Platform::IScreenSharingServer {
public:
    bool Activate() override { return Record("Activate", true); }
    bool SetPassword(const std::string& password) override { return Record("SetPassword " + password, passwordOk); }
    bool Restart() override { return Record("Restart", restartOk); }
    std::vector<std::string> Calls() const {
        std::lock_guard lock(_mutex);
        return _calls;
    }
    /// The passwords set so far, in order.
    std::vector<std::string> Passwords() const {
        std::vector<std::string> passwords;
        for (const auto& call : Calls())
            if (call.starts_with("SetPassword ")) passwords.push_back(call.substr(12));
        return passwords;
    }
    bool passwordOk = true;
    bool restartOk = true;

private:
    bool Record(std::string call, bool result) {
        std::lock_guard lock(_mutex);
        _calls.push_back(std::move(call));
        return result;
    }
    mutable std::mutex _mutex;
    std::vector<std::string> _calls;
};

/// A communication system that holds the first call of one operation until released, so that a test
/// can run another action while an action is inside that call. Every wait is bounded (a minute).
class HeldCommunicationSystem : public FakeCommunicationSystem {
public:
    enum class Operation { ProcessMessage, Download, FileStatus };
    explicit HeldCommunicationSystem(Operation held) : _held(held) {}

    bool SendProcessMessage(const Korvel::Common::ProcessMessageRequest& request,
                            Korvel::Common::ProcessMessageResponse& response) override {
        Hold(Operation::ProcessMessage);
        return FakeCommunicationSystem::SendProcessMessage(request, response);
    }
    std::unique_ptr<Korvel::Common::DownloadFileResponseInfo> DownloadFile(
        const Korvel::Common::DownloadFileRequestInfo& request) override {
        Hold(Operation::Download);
        return FakeCommunicationSystem::DownloadFile(request);
    }
    using FakeCommunicationSystem::GetRemoteFileInformationStatus;
    Korvel::Common::RemoteFileStatus GetRemoteFileInformationStatus(
        const Korvel::Common::FileVersionInformationRequest& request) override {
        Hold(Operation::FileStatus);
        return FakeCommunicationSystem::GetRemoteFileInformationStatus(request);
    }
    /// Whether a call is held now (waits for it).
    bool WaitUntilHeld() {
        std::unique_lock lock(_holdMutex);
        return _changed.wait_for(lock, std::chrono::minutes(1), [this] { return _holding; });
    }
    void Release() {
        std::lock_guard lock(_holdMutex);
        _released = true;
        _changed.notify_all();
    }
    /// Calls of the operation so far, the held one included.
    int Calls(Operation operation) {
        std::lock_guard lock(_holdMutex);
        return _calls[operation];
    }

private:
    void Hold(Operation operation) {
        std::unique_lock lock(_holdMutex);
        ++_calls[operation];
        if (operation != _held || _heldOnce) return;
        _heldOnce = true;
        _holding = true;
        _changed.notify_all();
        _changed.wait_for(lock, std::chrono::minutes(1), [this] { return _released; });
        _holding = false;
    }

    const Operation _held;
    std::mutex _holdMutex;
    std::condition_variable _changed;
    std::map<Operation, int> _calls;
    bool _heldOnce = false;
    bool _holding = false;
    bool _released = false;
};

/// The core's module as far as the plug-in uses it: 32028 runs record the tray descriptions.
class TrayRecordingCoreModule : public Korvel::Common::IModule {
public:
    Korvel::Common::ModuleAction GetAction(unsigned int code,
                                           const Korvel::Common::ActionParameters& parameters) override {
        Korvel::Common::ModuleAction action(parameters);
        action.SetActionCode(code);
        if (code == 32028) {
            action.SetFunction([this, copy = parameters]() mutable {
                std::lock_guard lock(_mutex);
                trays.push_back(Korvel::Common::Deserialize<Korvel::Common::TrayIconInfo>(
                    copy.Get<std::string>(Korvel::Common::PARAMETER_NAME)));
                return Korvel::Common::ActionResponse();
            });
        }
        return action;
    }
    std::vector<std::string> GetOutputExtensionFiles() override { return {}; }
    ProductCodes GetProductCode() override { return AGENT; }
    std::vector<Korvel::Common::TrayIconInfo> Trays() {
        std::lock_guard lock(_mutex);
        return trays;
    }

private:
    std::mutex _mutex;
    std::vector<Korvel::Common::TrayIconInfo> trays;
};

/// The module's fixture: the remote-support system services replaced by a recording screen-sharing
/// server, the system version answered by sw_vers, and a core module that takes tray requests.
class HelvioFixture : public TabuloFixture {
protected:
    HelvioFixture() {
        previous = Korvel::Common::Platform::ReplaceRemoteSupport({screenSharing, nullptr});
        SetVersion("13.6");
    }
    ~HelvioFixture() override { Korvel::Common::Platform::ReplaceRemoteSupport(previous); }

    /// What sw_vers answers from now on.
    void SetVersion(const std::string& version) {
        root.commandRunner->Answer("sw_vers -productName 2>/dev/null", "macOS\n");
        root.commandRunner->Answer("sw_vers -productVersion 2>/dev/null", version + "\n");
    }
    /// Dependencies of the service with the tray-recording core module.
    std::shared_ptr<Korvel::Common::ModuleDependencies> ServiceDependencies(
        Korvel::Common::AgentConfigurationInfo configuration = Korvel::Common::AgentConfigurationInfo()) {
        return std::make_shared<Korvel::Common::ModuleDependencies>(actionSystem, std::move(configuration),
                                                                    factory.database, communication, core,
                                                                    identification, Korvel::Common::SERVICE_MODE);
    }
    /// Runs the queued actions (and what they queue) until none is left; delayed ones sleep on the
    /// fake sleeper. Returns the codes run through the one-shot path.
    void RunQueued() {
        for (int round = 0; round < 50; ++round) {
            std::vector<Korvel::Common::ModuleAction> batch;
            {
                std::lock_guard lock(mutex);
                batch.swap(queued);
            }
            if (batch.empty()) return;
            for (auto& action : batch) {
                ran.push_back(action.GetActionCode());
                if (action.GetFunction()) (void)action.GetFunction()();
            }
        }
    }

    /// The main action group over the service dependencies, with the local API on that port.
    std::unique_ptr<Korvel::Helvio::HelvioActions> NewActions(
        int localApiPort = Korvel::Helvio::KontrelPortConfigurator::DEFAULT_PORT) {
        dependencies = ServiceDependencies();
        return std::make_unique<Korvel::Helvio::HelvioActions>(dependencies, mapper, map, localApiPort);
    }
    /// The same over another communication system (kept in `dependencies`).
    std::unique_ptr<Korvel::Helvio::HelvioActions> NewActionsWith(std::shared_ptr<FakeCommunicationSystem> other) {
        dependencies = DependenciesWith(std::move(other));
        return std::make_unique<Korvel::Helvio::HelvioActions>(dependencies, mapper, map);
    }
    /// Service dependencies with the tray-recording core module over another communication system.
    std::shared_ptr<Korvel::Common::ModuleDependencies> DependenciesWith(
        std::shared_ptr<FakeCommunicationSystem> other) {
        return std::make_shared<Korvel::Common::ModuleDependencies>(
            actionSystem, Korvel::Common::AgentConfigurationInfo(), factory.database, std::move(other), core,
            identification, Korvel::Common::SERVICE_MODE);
    }

    /// The dependencies of the last NewActions, kept alive as the core keeps them.
    std::shared_ptr<Korvel::Common::ModuleDependencies> dependencies;
    Korvel::Common::ActionPerformerBase::ActionMap map;
    /// Maps a code to an action without function that keeps the parameters.
    Korvel::Common::ActionPerformerBase::ActionMapper mapper = [](unsigned int code,
                                                                  const Korvel::Common::ActionParameters& parameters) {
        Korvel::Common::ModuleAction action(parameters);
        action.SetActionCode(code);
        return action;
    };
    std::shared_ptr<FakeScreenSharingServer> screenSharing = std::make_shared<FakeScreenSharingServer>();
    std::shared_ptr<TrayRecordingCoreModule> core = std::make_shared<TrayRecordingCoreModule>();
    Korvel::Common::Platform::RemoteSupportServices previous;
    std::vector<unsigned int> ran;
};

}  // namespace Korvel::Testing
