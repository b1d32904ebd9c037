#pragma once

#include "Base/Common/Entities/AgentInstallerInfo.h"
#include "Base/Common/Entities/AgentInstallerRequestInfo.h"
#include "Base/Common/Entities/FileInformationRequestInfo.h"
#include "Base/Common/Entities/FileInformationResponseInfo.h"
#include "Base/Common/Entities/ProcessMessageRequest.h"
#include "Base/Common/Entities/ProcessMessageResponse.h"
#include "CORE/CommunicationSystem/Client/Entities/RegisterRequest.h"
#include "CORE/CommunicationSystem/Client/Entities/RegisterResponse.h"
#include "CORE/CommunicationSystem/Client/HTTP/UrlHandler.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Korvel::CORE {

/// The limit of each network phase; the defaults are the service's values.
struct RestPhaseLimits {
    std::chrono::milliseconds connect{std::chrono::seconds(30)};
    std::chrono::milliseconds handshake{std::chrono::seconds(30)};
    std::chrono::milliseconds write{std::chrono::minutes(15)};
    /// Reading the header of a HEAD answer (CONECT_TIME_OUT).
    std::chrono::milliseconds readHeader{std::chrono::minutes(5)};
    /// Reading a whole answer (READ_TIME_OUT).
    std::chrono::milliseconds read{std::chrono::minutes(60)};
    std::chrono::milliseconds shutdown{std::chrono::seconds(30)};
};

/// The service's HTTP(S) client for one exchange with a communication node or the agent-update
/// server. Synchronous: each network phase runs on the calling thread within its own limit. The
/// caller holds the process-wide HTTP pacing lock for the client's whole life. Not thread-safe.
class CommunicationNodeRestClient {
public:
    using PhaseLimits = RestPhaseLimits;

    /// Largest answer body kept in memory, and largest answer header.
    static constexpr std::uint64_t BODY_LIMIT = 8ull * 1024 * 1024;
    static constexpr std::uint32_t HEADER_LIMIT = 8192;

    /// Splits the base URL; prepares TLS when it is secure. No network activity.
    CommunicationNodeRestClient(const std::string& baseUrl, std::string tenantAlias, PhaseLimits limits = {});
    /// Closes what is open; never throws.
    ~CommunicationNodeRestClient();
    CommunicationNodeRestClient(const CommunicationNodeRestClient&) = delete;
    CommunicationNodeRestClient& operator=(const CommunicationNodeRestClient&) = delete;

    /// Called (on this thread, after the close) when a JSON exchange is answered 410.
    void SetDeprovisionedCallback(std::function<void()> callback);
    /// Closes, resolves (after the loopback guard), connects and, over TLS, handshakes with peer and
    /// host check. Throws boost::system::system_error when the TLS session refuses the host name.
    bool OpenConnection();
    /// The local address of the connection; empty when not connected.
    std::string GetCurrentSocketIP();

    /// POST "/register"; present only when the exchange succeeded.
    std::optional<RegisterResponse> Register(RegisterRequest& request);
    /// POST "/fileVersion"; null when the exchange failed.
    std::unique_ptr<Common::AgentInstallerInfo> FileVersion(const Common::AgentInstallerRequestInfo& request);
    /// GET of the agent-update version under the base path; always a record, with `httpStatus` the
    /// answer's status (0 when none was read).
    std::unique_ptr<Common::AgentInstallerInfo> GetRenovaAgentVersion(const Common::AgentInstallerRequestInfo& request);
    /// HEAD of "<type name>/<id>"; null when the exchange failed. Throws when the Content-Disposition
    /// "size=" is not a number or "modification-date=" is empty.
    std::unique_ptr<Common::FileInformationResponseInfo> GetFileInformation(
        const Common::FileInformationRequestInfo& request);
    /// POST "/processMessage"; `response` is filled on success.
    bool SendProcessMessage(const Common::ProcessMessageRequest& request, Common::ProcessMessageResponse& response);
    /// Multipart POST of one outbox file; true when the server took it. `removeFromOutbox` is set
    /// when the server refused it for good (204, 413).
    bool UploadFile(const std::filesystem::path& file, bool& removeFromOutbox);
    /// TLS shutdown (bounded), TCP shutdown and close; false on a shutdown time-out or an error.
    bool FinalizeConnection();

    const UrlHandler& Url() const;

private:
    class Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Korvel::CORE
