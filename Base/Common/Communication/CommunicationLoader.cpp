#include "Base/Common/Communication/CommunicationLoader.h"

#include "Base/Common/DataAccess/ServerData.h"
#include "Base/Common/IO/HttpDownloader.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/URIHandler.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/format.hpp>
#include <nlohmann/json.hpp>

namespace Korvel::Common {

namespace {
const char* const ENDPOINT_TEST = "CommunicationNodeV2/test";
const char* const HEADER_KEY = "X-KORVEL-TENANT-ALIAS";
const char* const KORVEL_VERSION_KEY = "X_KORVEL_AGENT_VERSION";
const char* const TENANT_KEY = "tenant";
const char* const URL_KEY = "url";

std::string WithoutTrailingSlashes(std::string text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}
}  // namespace

std::shared_ptr<CommunicationLoader> CommunicationLoader::GetInstance() {
    // The lookups read the agent database's SERVER_DATA table, through a unit of work per call.
    static const std::shared_ptr<CommunicationLoader> instance =
        std::make_shared<CommunicationLoader>(std::make_shared<V2::ServerData>());
    return instance;
}

CommunicationLoader::CommunicationLoader(std::shared_ptr<IServerNodeTable> nodes,
                                         std::shared_ptr<TimedMutexInfo> pacing, std::chrono::milliseconds phaseLimit)
    : _pacing(std::move(pacing)), _nodes(std::move(nodes)), _phaseLimit(phaseLimit) {}

void CommunicationLoader::SetServerNodeTable(std::shared_ptr<IServerNodeTable> nodes) {
    std::lock_guard lock(_mutex);
    _nodes = std::move(nodes);
}

void CommunicationLoader::SetServerAddress(const std::string& serverAddressInUse) {
    std::lock_guard lock(_mutex);
    _state = NodeState{};
    _state.serverAddressInUse = serverAddressInUse;
    _state.communicationNodeAddress = GetAddress(serverAddressInUse);
    _state.tenantAlias = GetTenant(serverAddressInUse);
    _state.configuredServerAddress = serverAddressInUse;
}

void CommunicationLoader::Set(const CommunicationsInfo& info) {
    {
        std::lock_guard lock(_mutex);
        _info = info;
    }
    SetServerAddress(info.serverAddressInUse);
}

CommunicationsInfo CommunicationLoader::GetCurrentInfo() {
    const NodeState state = GetCurrentState();
    std::lock_guard lock(_mutex);
    CommunicationsInfo info = _info;
    info.serverAddressInUse = state.serverAddressInUse;
    info.tenantAlias = state.tenantAlias;
    info.communicationNodeAddress = state.communicationNodeAddress;
    info.configuredServerAddress = state.configuredServerAddress;
    return info;
}

CommunicationLoader::NodeState CommunicationLoader::GetCurrentState() {
    KLOG_ENTER();
    std::lock_guard lock(_mutex);
    if (!_state.communicationNodeAddress.empty()) {
        KLOG_DBG(boost::format("server url found %1%") % _state.communicationNodeAddress);
        _state.serverAddressInUse = _state.communicationNodeAddress;
    }
    return _state;
}

std::string CommunicationLoader::GetAddress(const std::string& address) {
    std::optional<std::string> node;
    if (_nodes) node = _nodes->GetCommunicationsNode(address);
    if (!node) {
        KLOG_DBG("Failed to get server url");
        return {};
    }
    return *node;
}

std::string CommunicationLoader::GetTenant(const std::string& address) {
    std::optional<std::string> tenant;
    if (_nodes) tenant = _nodes->GetTenant(address);
    if (!tenant) {
        KLOG_DBG("Failed to get server tenant");
        return {};
    }
    return *tenant;
}

bool CommunicationLoader::ValidateEndpointTest(const std::string& url) {
    const URIHandler uri(url);
    if (!uri.IsValidUri()) {
        KLOG_WRN("Invalid URI for endpoint test");
        return false;
    }
    const std::string path = uri.GetPath();
    if (path.empty() || !boost::algorithm::icontains(path, "conserver")) {
        KLOG_DBG(boost::format("Path is not a conserver endpoint: %1%") % path);
        return false;
    }
    const std::string testUrl = WithoutTrailingSlashes(boost::algorithm::trim_copy(url)) + "/" + ENDPOINT_TEST;
    KLOG_DBG(boost::format("Testing endpoint URL: %1%") % testUrl);
    std::string tenant;
    {
        std::lock_guard lock(_mutex);
        tenant = _state.tenantAlias;
    }
    try {
        KLOG_DBG("Waiting for HTTP mutex (ValidateEndpointTest)");
        TimedUniqueGuard guard(_pacing);
        KLOG_DBG("HTTP mutex acquired (ValidateEndpointTest)");
        IO::HttpDownloader::Headers headers;
        if (!tenant.empty()) headers[HEADER_KEY] = tenant;
        headers[KORVEL_VERSION_KEY] = GetAgentVersion();
        const std::string body = boost::algorithm::trim_copy(
            IO::HttpDownloader(DownloadFileRequestInfo{}, _phaseLimit).DownloadContent(testUrl, headers));
        if (boost::algorithm::iequals(body, "true")) {
            KLOG_INF(boost::format("Endpoint test successful for: %1%") % testUrl);
            return true;
        }
        KLOG_WRN("Invalid test endpoint response");
        return false;
    } catch (const std::exception& error) {
        KLOG_WRN(boost::format("Exception validating endpoint: %1%") % error.what());
    } catch (...) {
        std::lock_guard lock(_mutex);
        KLOG_WRN(boost::format("Unknown exception validating endpoint for: %1%") % _state.serverAddressInUse);
    }
    return false;
}

bool CommunicationLoader::ValidAddress() {
    std::string address;
    std::string tenant;
    {
        std::lock_guard lock(_mutex);
        boost::algorithm::trim(_state.serverAddressInUse);
        _state.serverAddressInUse = WithoutTrailingSlashes(_state.serverAddressInUse);
        address = _state.serverAddressInUse;
        tenant = _state.tenantAlias;
    }
    const std::string url = address + "/" + ENDPOINT_TEST;
    try {
        KLOG_DBG("Waiting for HTTP mutex (ValidAddress)");
        TimedUniqueGuard guard(_pacing);
        KLOG_DBG("HTTP mutex acquired (ValidAddress)");
        const IO::HttpDownloader::Headers headers = {{HEADER_KEY, tenant}, {KORVEL_VERSION_KEY, GetAgentVersion()}};
        IO::HttpDownloader(DownloadFileRequestInfo{}, _phaseLimit).DownloadContent(url, headers);
        return true;
    } catch (const std::exception& error) {
        KLOG_DBG(boost::format("the site %1% is not alive. Error: %2%") % address % error.what());
        return false;
    }
}

bool CommunicationLoader::ProcessResponse(const std::string& body) {
    if (body.empty()) {
        KLOG_DBG(boost::format("the response is empty %1%") % body);
        return false;
    }
    const auto reply = nlohmann::json::parse(body);
    std::optional<std::string> tenant;
    std::optional<std::string> url;
    if (reply.is_object() && reply.contains(TENANT_KEY)) {
        if (reply[TENANT_KEY].is_string())
            tenant = reply[TENANT_KEY].get<std::string>();
        else
            KLOG_DBG("the tenant is not string");
    } else {
        KLOG_ERR("Failed to get Tenat");
    }
    if (tenant && reply.contains(URL_KEY)) {
        if (!reply[URL_KEY].is_string()) {
            KLOG_DBG("The url is not string");
            return false;
        }
        url = reply[URL_KEY].get<std::string>();
    }
    if (!tenant || !url) {
        KLOG_ERR("Failed to get url");
        return false;
    }
    if (!URIHandler(*url).IsValidUri()) {
        KLOG_DBG(boost::format("the url %1%  is not valid") % *url);
        return false;
    }
    std::lock_guard lock(_mutex);
    _routedUrl = *url;
    _routedTenant = *tenant;
    KLOG_DBG(boost::format("Server information is : url %1%  and tenant %2% ") % _routedUrl % _routedTenant);
    return true;
}

void CommunicationLoader::EditCurrentInfo() {
    std::lock_guard lock(_mutex);
    _state.serverAddressInUse = WithoutTrailingSlashes(_routedUrl);
    _state.tenantAlias = _routedTenant;
}

bool CommunicationLoader::SaveServerInfo(const std::string& tenant, const std::string& nodeUrl,
                                         const std::string& address) {
    std::shared_ptr<IServerNodeTable> nodes;
    {
        std::lock_guard lock(_mutex);
        nodes = _nodes;
    }
    return nodes && nodes->SaveServerData(address, nodeUrl, tenant);
}

}  // namespace Korvel::Common
