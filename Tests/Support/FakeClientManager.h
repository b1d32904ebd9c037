#pragma once

#include "Base/Common/Entities/AgentInstallerInfo.h"
#include "Base/Common/Entities/AgentInstallerRequestInfo.h"
#include "Base/Common/Entities/Configuration/CommunicationsInfo.h"
#include "Base/Common/Entities/FileInformationResponseInfo.h"
#include "Base/Common/Entities/FileVersionInformationRequest.h"
#include "Base/Common/Entities/ProcessMessageRequest.h"
#include "Base/Common/Entities/ProcessMessageResponse.h"
#include "Base/Common/Util/Logger.h"
#include "CORE/CommunicationSystem/Client/IClientManager.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// A client manager that records what it is asked and logs each call ("FakeClientManager <call>"),
/// so that a program test reads from the log what reached it. Uploads answer `uploadResult`;
/// `onUpload` runs inside each upload run. Every server question answers "nothing".
class FakeClientManager : public Korvel::CORE::IClientManager {
public:
    bool uploadResult = true;
    bool registerResult = false;
    std::function<void()> onUpload;

    /// The extension lists given, in order.
    std::vector<std::vector<std::string>> ExtensionLists() const {
        std::lock_guard lock(_mutex);
        return _extensionLists;
    }
    /// How many upload runs were asked for.
    int UploadRuns() const {
        std::lock_guard lock(_mutex);
        return _uploadRuns;
    }

    void SetFileExtensionListToUpload(std::vector<std::string> extensions) override {
        std::string text;
        for (const auto& extension : extensions) text += (text.empty() ? "" : ",") + extension;
        KLOG_INF("FakeClientManager SetFileExtensionListToUpload [" + text + "]");
        std::lock_guard lock(_mutex);
        _extensionLists.push_back(std::move(extensions));
    }
    bool SendFilesInOutFolder() override {
        KLOG_INF("FakeClientManager SendFilesInOutFolder");
        {
            std::lock_guard lock(_mutex);
            ++_uploadRuns;
        }
        if (onUpload) onUpload();
        return uploadResult;
    }
    std::unique_ptr<Korvel::Common::AgentInstallerInfo> GetAgentInstallerInfo(
        const Korvel::Common::AgentInstallerRequestInfo&, bool) override {
        return nullptr;
    }
    bool SendProcessMessage(const Korvel::Common::ProcessMessageRequest&,
                            Korvel::Common::ProcessMessageResponse&) override {
        return false;
    }
    Korvel::Common::RemoteFileStatus GetRemoteFileInformationStatus(
        const Korvel::Common::FileVersionInformationRequest&) override {
        return Korvel::Common::RemoteFileStatus{};
    }
    Korvel::Common::RemoteFileStatus ValidateFileInformationResponse(
        const Korvel::Common::FileInformationResponseInfo&,
        const Korvel::Common::FileVersionInformationRequest&) override {
        return Korvel::Common::RemoteFileStatus{};
    }
    void SendAsyncProcessMessage(const Korvel::Common::ProcessMessageRequest&) override {}
    bool SendProcessMessagesInQueue() override { return false; }
    bool RegisterAgent() override { return registerResult; }
    void Set(const Korvel::Common::CommunicationsInfo& settings) override {
        std::lock_guard lock(_mutex);
        _settings = settings;
    }
    std::unique_ptr<Korvel::Common::FileInformationResponseInfo> GetRemoteFileInformation(
        const Korvel::Common::FileVersionInformationRequest&) override {
        return nullptr;
    }
    std::optional<Korvel::Common::CommunicationsServerInfo> GetConserverUrl() override { return std::nullopt; }
    void SetDeprovisionedCallback(std::function<void()>) override {}

private:
    mutable std::mutex _mutex;
    std::vector<std::vector<std::string>> _extensionLists;
    int _uploadRuns = 0;
    Korvel::Common::CommunicationsInfo _settings;
};

}  // namespace Korvel::Testing
