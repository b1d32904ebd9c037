#pragma once

#include "Base/Common/Entities/RemoteFileStatus.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::Common {

class FileVersionInformationRequest;
class FileInformationResponseInfo;
class AgentInstallerRequestInfo;
class AgentInstallerInfo;
class DownloadFileRequestInfo;
class DownloadFileResponseInfo;

/// The file operations of the server communication: file information, downloads and uploads.
class IFileProvider {
public:
    virtual ~IFileProvider() = default;
    /// Whether the server's file is newer than the local copy described by the request.
    virtual RemoteFileStatus GetRemoteFileInformationStatus(const FileVersionInformationRequest& request) = 0;
    /// The same judgement for information already fetched.
    virtual RemoteFileStatus GetRemoteFileInformationStatus(const FileInformationResponseInfo& information,
                                                            const FileVersionInformationRequest& request) = 0;
    /// The server's information on a file; null on failure.
    virtual std::unique_ptr<FileInformationResponseInfo> GetRemoteFileInformation(
        const FileVersionInformationRequest& request) = 0;
    /// The current agent installer; null on failure.
    virtual std::unique_ptr<AgentInstallerInfo> GetAgentInstallerInfo(const AgentInstallerRequestInfo& request,
                                                                      bool fromUpdateServer) = 0;
    /// Downloads a file; null on failure.
    virtual std::unique_ptr<DownloadFileResponseInfo> DownloadFile(const DownloadFileRequestInfo& request) = 0;
    /// Uploads the documents waiting in the out folder.
    virtual bool SendFilesInOutFolder() = 0;
    /// The extensions of the out folder's files that are uploaded.
    virtual void SetFileExtensionListToUpload(std::vector<std::string> extensions) = 0;
    /// The configuration profile text; null on failure.
    virtual std::unique_ptr<std::string> DownloadConfigurationString(unsigned int profileId) = 0;
    /// The gateway list text; null on failure.
    virtual std::unique_ptr<std::string> DownloadGatewaysString(unsigned int id) = 0;
    /// Downloads a policy; null on failure.
    virtual std::unique_ptr<DownloadFileResponseInfo> DownloadPolicy(unsigned int id) = 0;
};

}  // namespace Korvel::Common
