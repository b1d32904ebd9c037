#pragma once

#include "Base/Common/DataAccess/IDataBase.h"
#include "Base/Common/Entities/DownloadFileRequestInfo.h"
#include "Base/Common/Entities/DownloadFileResponseInfo.h"
#include "Base/Common/Entities/FileInformationResponseInfo.h"
#include "Base/Common/Entities/FileVersionInformationRequest.h"
#include "CORE/CommunicationSystem/Client/IClientManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Korvel::CORE {

/// The service's synchronous downloads from the communication node. A file leaves the provider only
/// after its size check (against the expected size or the node's HEAD answer) and, when the request
/// carries one, its SHA-256 check; the response carries the SHA-256 of the final file. Folders the
/// provider creates are owner-only (0700). No thread or lock of its own.
class FileProvider {
public:
    using DownloadFinished = std::function<void(const std::string&)>;

    /// Throws std::bad_weak_ptr when the client manager is already gone.
    FileProvider(DownloadFinished callback, std::weak_ptr<IClientManager> manager,
                 std::weak_ptr<Common::IDataBase> database);
    virtual ~FileProvider() = default;
    FileProvider(const FileProvider&) = delete;
    FileProvider& operator=(const FileProvider&) = delete;

    // The operations are virtual so that the communication facade's tests can see what reaches them.
    virtual std::unique_ptr<Common::DownloadFileResponseInfo> DownloadPackageSync(
        std::uint32_t id, const std::string& folder, std::uint32_t retries,
        std::optional<std::uint64_t> expectedSize = std::nullopt,
        std::optional<std::string> expectedSha256 = std::nullopt);
    virtual std::unique_ptr<Common::DownloadFileResponseInfo> DownloadCatalogSync(std::uint32_t id,
                                                                                  const std::string& folder,
                                                                                  std::uint32_t retries);
    virtual std::unique_ptr<Common::DownloadFileResponseInfo> DownloadAgentInstallerSync(std::uint32_t id,
                                                                                         const std::string& folder,
                                                                                         std::uint32_t retries);
    /// With a digest, a file that does not match it is deleted and nothing is answered.
    virtual std::unique_ptr<Common::DownloadFileResponseInfo> DownloadKontrelAgentSync(
        std::uint32_t id, const std::string& folder, std::uint32_t retries,
        std::optional<std::string> expectedSha256 = std::nullopt);
    virtual std::unique_ptr<Common::DownloadFileResponseInfo> DownloadAgentInstallerByRenovaSync(
        std::uint32_t id, const std::string& folder, std::uint32_t retries);
    /// Into the temporary folder's "Downloads/Policy".
    virtual std::unique_ptr<Common::DownloadFileResponseInfo> DownloadPolicy(std::uint32_t id);
    virtual std::unique_ptr<std::string> DownloadConfigurationString(std::uint32_t id);
    virtual std::unique_ptr<std::string> DownloadGatewaysString(std::uint32_t id);

    /// A request as the operations fill it, with the expected digest when given.
    static Common::DownloadFileRequestInfo MakeRequest(Common::DownloadFileType type, std::uint32_t id,
                                                       const std::string& folder, std::uint32_t retries);

private:
    enum class Failure { Keep, Delete };

    std::unique_ptr<Common::DownloadFileResponseInfo> DownloadFileSync(const Common::DownloadFileRequestInfo& request);
    std::unique_ptr<Common::DownloadFileResponseInfo> DownloadChecked(const Common::DownloadFileRequestInfo& request,
                                                                      Failure failure, const char* successLine);
    std::unique_ptr<std::string> DownloadFileString(Common::DownloadFileType type, std::uint32_t id);
    bool CheckDownload(const Common::DownloadFileRequestInfo& request, Common::DownloadFileResponseInfo& response);
    bool CheckFileSize(const std::string& path, std::uint64_t expectedSize);
    bool CheckDigest(const Common::DownloadFileRequestInfo& request, Common::DownloadFileResponseInfo& response);
    std::unique_ptr<Common::FileInformationResponseInfo> TryGetRemoteFileInformation(
        const Common::FileVersionInformationRequest& request);

    std::shared_ptr<IClientManager> _manager;
    DownloadFinished _callback;
    std::weak_ptr<Common::IDataBase> _database;
};

}  // namespace Korvel::CORE
