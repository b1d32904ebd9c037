#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/SetupInfo.h"

#include <chrono>
#include <optional>
#include <string>

namespace Korvel::CORE {

/// Which public cloud hosts the computer, decided from its setup record.
enum class CloudProvider { None = 0, Aws = 1, Azure = 2, Gcp = 3 };

/// The cloud's identifier of this instance: from the baseboard asset tag or the instance-metadata
/// service on AWS, the system UUID on Azure, the metadata server on Google Cloud. Holds only its
/// endpoints; every lookup makes its own HTTP clients, so lookups may run on several threads. Any
/// failure gives "".
class CloudMetadataClient {
public:
    /// A metadata service: host (name or literal) and port.
    struct Endpoint {
        std::string host;
        std::string port;
    };

    static constexpr const char* AWS_INSTANCE_PREFIX = "i-";
    static constexpr const char* AWS_IMDS_TOKEN_HEADER = "X-aws-ec2-metadata-token";
    static constexpr const char* AWS_IMDS_TOKEN_TTL_HEADER = "X-aws-ec2-metadata-token-ttl-seconds";
    static constexpr const char* AWS_IMDS_TOKEN_TTL_SECONDS = "60";
    static constexpr const char* GCP_METADATA_HEADER = "Metadata-Flavor";
    static constexpr const char* GCP_METADATA_VALUE = "Google";
    static constexpr const char* AWS_XEN_VERSION_MARKER = "amazon";
    static constexpr const char* AWS_UUID_PREFIX = "EC2";
    static constexpr const char* AWS_TOKEN_TARGET = "/latest/api/token";
    static constexpr const char* AWS_INSTANCE_ID_TARGET = "/latest/meta-data/instance-id";
    static constexpr const char* GCP_INSTANCE_ID_TARGET = "/computeMetadata/v1/instance/id";
    /// The providers' documented addresses: the AWS service at its link-local address, the Google
    /// server at its internal host name, both on port 80.
    static constexpr const char* AWS_DEFAULT_HOST = "169.254.169.254";
    static constexpr const char* GCP_DEFAULT_HOST = "metadata.google.internal";
    static constexpr const char* DEFAULT_PORT = "80";
    /// Limit of each network phase (connect, send, receive) of one request.
    static constexpr std::chrono::milliseconds DEFAULT_PHASE_LIMIT{30000};

    explicit CloudMetadataClient(Endpoint aws = {AWS_DEFAULT_HOST, DEFAULT_PORT},
                                 Endpoint gcp = {GCP_DEFAULT_HOST, DEFAULT_PORT},
                                 std::chrono::milliseconds phaseLimit = DEFAULT_PHASE_LIMIT);

    /// The instance identifier, or "" (outside a cloud, or on any failure, logged at level 3).
    std::string GetCloudId(const Common::SetupInfo& setup) const;

    CloudProvider DetectProvider(const Common::SetupInfo& setup) const;
    /// The asset tag when it is an instance id, else the metadata service's answer.
    std::string GetAwsInstanceId(const Common::SetupInfo& setup) const;
    /// The system UUID.
    std::string GetAzureVmId(const Common::SetupInfo& setup) const;
    std::string GetGcpVmId() const;
    std::string GetAwsInstanceIdFromImds() const;
    /// A session token of the metadata service, or none when the service refused one (a token
    /// holding a control character counts as none). A transport failure is thrown.
    std::optional<std::string> GetAwsImdsToken() const;

private:
    Endpoint _aws;
    Endpoint _gcp;
    std::chrono::milliseconds _phaseLimit;
};

}  // namespace Korvel::CORE
