#pragma once

#include "Base/Common/Entities/AgentInstallerInfo.h"
#include "Base/Common/Entities/AgentInstallerRequestInfo.h"
#include "Base/Common/Entities/DownloadFileRequestInfo.h"
#include "Base/Common/Entities/DownloadFileResponseInfo.h"
#include "Base/Common/Entities/FileInformationResponseInfo.h"
#include "Base/Common/Entities/FileVersionInformationRequest.h"
#include "Base/Common/Entities/ProcessMessageRequest.h"
#include "Base/Common/Entities/ProcessMessageResponse.h"
#include "Base/Common/ModuleSystem/ICommunicationSystem.h"

#include <gmock/gmock.h>

namespace Korvel::Testing {

/// GoogleMock of the communication system (file provider, process messages and IPC).
class MockCommunicationSystem : public Korvel::Common::ICommunicationSystem {
public:
    using Users = std::map<std::uint64_t, Korvel::Common::IPCSessionData>;

    MOCK_METHOD(Korvel::Common::RemoteFileStatus, GetRemoteFileInformationStatus,
                (const Korvel::Common::FileVersionInformationRequest&), (override));
    MOCK_METHOD(Korvel::Common::RemoteFileStatus, GetRemoteFileInformationStatus,
                (const Korvel::Common::FileInformationResponseInfo&,
                 const Korvel::Common::FileVersionInformationRequest&),
                (override));
    MOCK_METHOD(std::unique_ptr<Korvel::Common::FileInformationResponseInfo>, GetRemoteFileInformation,
                (const Korvel::Common::FileVersionInformationRequest&), (override));
    MOCK_METHOD(std::unique_ptr<Korvel::Common::AgentInstallerInfo>, GetAgentInstallerInfo,
                (const Korvel::Common::AgentInstallerRequestInfo&, bool), (override));
    MOCK_METHOD(std::unique_ptr<Korvel::Common::DownloadFileResponseInfo>, DownloadFile,
                (const Korvel::Common::DownloadFileRequestInfo&), (override));
    MOCK_METHOD(bool, SendFilesInOutFolder, (), (override));
    MOCK_METHOD(void, SetFileExtensionListToUpload, (std::vector<std::string>), (override));
    MOCK_METHOD(std::unique_ptr<std::string>, DownloadConfigurationString, (unsigned int), (override));
    MOCK_METHOD(std::unique_ptr<std::string>, DownloadGatewaysString, (unsigned int), (override));
    MOCK_METHOD(std::unique_ptr<Korvel::Common::DownloadFileResponseInfo>, DownloadPolicy, (unsigned int), (override));
    MOCK_METHOD(void, SendAsyncProcessMessage, (Korvel::Common::ProcessMessageRequest&), (override));
    MOCK_METHOD(bool, SendProcessMessage,
                (const Korvel::Common::ProcessMessageRequest&, Korvel::Common::ProcessMessageResponse&), (override));
    MOCK_METHOD(bool, IsConnectedToMessaging, (), (override));
    MOCK_METHOD(bool, IPCSendMessage, (const Korvel::Common::IPCMessage&, unsigned long long), (override));
    MOCK_METHOD(Users, GetUsersList, (), (override));
};

}  // namespace Korvel::Testing
