#include "CORE/IdentificationSystem/Private/FirstInventory/CloudMetadataClient.h"

#include "Base/Common/IO/HTTP/HttpUnSecureClient.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/WxStringFunctions.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/format.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <stdexcept>

namespace Korvel::CORE {

namespace {

namespace cloud_http = Common::IO::HTTP;

bool HasAwsUuidPrefix(const std::string& uuid);

bool IsAwsXen(const Common::SetupInfo& setup) {
    if (setup.system.manufacturer != "Xen") return false;
    return boost::algorithm::icontains(setup.system.version, CloudMetadataClient::AWS_XEN_VERSION_MARKER) ||
           HasAwsUuidPrefix(ToUtf8(setup.system.id));
}

/// The first UUID group with its byte order reversed (characters 7 8, 5 6, 3 4, 1 2); "" for a
/// text shorter than 8 characters.
std::string SwapUuidFirstGroup(const std::string& uuid) {
    if (uuid.size() < 8) return {};
    return uuid.substr(6, 2) + uuid.substr(4, 2) + uuid.substr(2, 2) + uuid.substr(0, 2);
}

bool HasAwsUuidPrefix(const std::string& uuid) {
    return boost::algorithm::istarts_with(uuid, CloudMetadataClient::AWS_UUID_PREFIX) ||
           boost::algorithm::istarts_with(SwapUuidFirstGroup(uuid), CloudMetadataClient::AWS_UUID_PREFIX);
}

/// A value that may go into a header line: no control character.
bool IsHeaderSafe(const std::string& value) {
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

std::string Body(const CloudMetadataClient::Endpoint& endpoint, std::chrono::milliseconds phaseLimit,
                 cloud_http::http::verb verb, const std::string& target, const cloud_http::HttpHeaders& headers) {
    cloud_http::HttpUnSecureClient client(endpoint.host, endpoint.port, phaseLimit);
    return client.SendStringRequest(verb, target, headers).body();
}

}  // namespace

CloudMetadataClient::CloudMetadataClient(Endpoint aws, Endpoint gcp, std::chrono::milliseconds phaseLimit)
    : _aws(std::move(aws)), _gcp(std::move(gcp)), _phaseLimit(phaseLimit) {}

std::string CloudMetadataClient::GetCloudId(const Common::SetupInfo& setup) const {
    try {
        switch (DetectProvider(setup)) {
            case CloudProvider::Aws:
                return GetAwsInstanceId(setup);
            case CloudProvider::Azure:
                return GetAzureVmId(setup);
            case CloudProvider::Gcp:
                return GetGcpVmId();
            case CloudProvider::None:
                return {};
        }
    } catch (const std::exception& error) {
        KLOG_WRN(boost::format("Error getting cloud id: %1%") % error.what());
    }
    return {};
}

CloudProvider CloudMetadataClient::DetectProvider(const Common::SetupInfo& setup) const {
    if (setup.system.manufacturer == "Amazon EC2" || setup.baseBoard.manufacturer == "Amazon EC2" || IsAwsXen(setup))
        return CloudProvider::Aws;
    if (setup.system.manufacturer == "Microsoft Corporation" && setup.system.product == "Virtual Machine")
        return CloudProvider::Azure;
    if (setup.system.manufacturer == "Google") return CloudProvider::Gcp;
    return CloudProvider::None;
}

std::string CloudMetadataClient::GetAwsInstanceId(const Common::SetupInfo& setup) const {
    if (setup.baseBoard.tag.starts_with(AWS_INSTANCE_PREFIX)) return setup.baseBoard.tag;
    return GetAwsInstanceIdFromImds();
}

std::string CloudMetadataClient::GetAzureVmId(const Common::SetupInfo& setup) const { return ToUtf8(setup.system.id); }

std::string CloudMetadataClient::GetGcpVmId() const {
    try {
        return boost::algorithm::trim_copy(Body(_gcp, _phaseLimit, cloud_http::http::verb::get, GCP_INSTANCE_ID_TARGET,
                                                {{GCP_METADATA_HEADER, GCP_METADATA_VALUE}}));
    } catch (const std::exception& error) {
        KLOG_WRN(boost::format("Error getting GCP instance-id: %1%") % error.what());
        return {};
    }
}

std::string CloudMetadataClient::GetAwsInstanceIdFromImds() const {
    try {
        const auto token = GetAwsImdsToken();
        cloud_http::HttpHeaders headers;
        if (token) headers[AWS_IMDS_TOKEN_HEADER] = *token;
        const std::string id = boost::algorithm::trim_copy(
            Body(_aws, _phaseLimit, cloud_http::http::verb::get, AWS_INSTANCE_ID_TARGET, headers));
        if (!id.starts_with(AWS_INSTANCE_PREFIX)) {
            KLOG_WRN("AWS IMDS response is not an instance-id");
            return {};
        }
        return id;
    } catch (const std::exception& error) {
        KLOG_WRN(boost::format("Error getting AWS instance-id from IMDS: %1%") % error.what());
        return {};
    }
}

std::optional<std::string> CloudMetadataClient::GetAwsImdsToken() const {
    try {
        std::string token = Body(_aws, _phaseLimit, cloud_http::http::verb::put, AWS_TOKEN_TARGET,
                                 {{AWS_IMDS_TOKEN_TTL_HEADER, AWS_IMDS_TOKEN_TTL_SECONDS}});
        // The token goes into a header line of the next request: one that could end that line
        // early is not used (and, like every token, never logged).
        if (!IsHeaderSafe(token)) throw std::runtime_error("the token holds a control character");
        return token;
    } catch (const boost::system::system_error&) {
        throw;
    } catch (const std::runtime_error& error) {
        KLOG_DBG(boost::format("AWS IMDSv2 token not available, using IMDSv1: %1%") % error.what());
        return std::nullopt;
    }
}

}  // namespace Korvel::CORE
