#include "Base/Common/Communication/EnrollmentManager.h"

#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/URIHandler.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/format.hpp>

namespace Korvel::Common {

namespace {

constexpr const char* NOT_FOUND_MARKER = "devicemessageconfiguration_notfound";
constexpr const char* MISSING_CONFIGURATION = "DEVICEMESSAGE_MISSING_CONFIGURATION";

bool IsNotFoundMarker(const std::string& text) {
    return boost::algorithm::to_lower_copy(boost::algorithm::trim_copy(text)) == NOT_FOUND_MARKER;
}

bool CheckBadRequest(const std::string& body) {
    try {
        const auto value = nlohmann::json::parse(body);
        bool result = true;
        if (!value.empty() && value.is_object() && value.contains("message")) {
            const auto& message = value["message"];
            result = message.is_string() && message.get<std::string>() == MISSING_CONFIGURATION;
        }
        KLOG_WRN("Messaging might be misconfigured. Next retry will be in 6 hours.");
        return result;
    } catch (const nlohmann::json::exception& error) {
        KLOG_ERR(boost::format("Error parsing JSON: %1%") % error.what());
        return false;
    }
}

bool CheckConflict(const std::string& body) {
    bool result = IsNotFoundMarker(body);
    if (!result) {
        const auto value = nlohmann::json::parse(body, nullptr, false);
        std::string text;
        if (value.is_object() && value.contains("message") && value["message"].is_string())
            text = value["message"].get<std::string>();
        else if (value.is_string())
            text = value.get<std::string>();
        result = !text.empty() && IsNotFoundMarker(text);
    }
    if (result) KLOG_WRN("Messaging is not configured. Next retry will be in 6 hours.");
    return result;
}

}  // namespace

EnrollmentManager::EnrollmentManager() : EnrollmentManager(TimedMutexInfoStorage::GetHttpMutex()) {}

EnrollmentManager::EnrollmentManager(std::shared_ptr<TimedMutexInfo> pacing) : _pacing(std::move(pacing)) {}

std::optional<IO::HTTP::ApiResponse> EnrollmentManager::Enroll(const std::string& url, const std::string& guid,
                                                               const std::string& sufix) const {
    const URIHandler uri(url);
    const std::uint16_t port = uri.HasPort() ? StringToNumber<unsigned short>(uri.GetPort()) : uri.GetDefaultPort();
    std::string target = uri.GetPath();
    while (!target.empty() && target.back() == '/') target.pop_back();
    target += ENROLLMENT_PATH;
    const nlohmann::json body{
        {"guid", guid}, {"sufix", sufix}, {"version", sufix == CORE_SUFFIX ? GetAgentVersion() : ""}};
    body.dump();  // invalid UTF-8 throws here, before the pacing lock and any request

    KLOG_DBG("Waiting for HTTP mutex (Enroll)");
    TimedUniqueGuard guard(_pacing);
    KLOG_DBG("HTTP mutex acquired (Enroll)");
    std::string host = uri.GetHost();
    URIHandler::RemoveBrackets(host);
    const IO::HTTP::ApiClient client(host, port, uri.IsSSL());
    KLOG_INF(boost::format("Attempting to make a POST request to %1%:%2%%3%") % uri.GetHost() % port % target);
    return client.Post(target, body);
}

bool EnrollmentManager::CheckIfMessagingIsNotConfigured(const IO::HTTP::ApiResponse& response) {
    switch (response.status) {
        case 400:
            return CheckBadRequest(response.body);
        case 409:
            return CheckConflict(response.body);
        case 404:
            KLOG_WRN("No device found in the system. Next retry will be in 6 hours.");
            return true;
        default:
            return false;
    }
}

}  // namespace Korvel::Common
