#include <utility>

#include "Base/Common/IO/HTTP/ApiClient.h"

#include "Base/Common/IO/HTTP/HttpClient.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>
#include <boost/system/system_error.hpp>

namespace Korvel::Common::IO::HTTP {

namespace {

template <bool Secure>
ApiResponse Exchange(const std::string& host, std::uint16_t port, const std::string& trustedCertificate,
                     const std::string& target, boost::beast::http::verb verb, std::string body) {
    HttpClient<Secure> client(host, port, HttpClient<Secure>::DEFAULT_CALL_LIMIT, trustedCertificate);
    const auto response = client.SendRequest(target, verb, std::move(body), BodyContentType::JSON);
    ApiResponse result;
    result.status = response.result_int();
    for (const auto& field : response)
        result.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    result.body = response.body();
    return result;
}

std::string Compact(const nlohmann::json& body) { return body.dump(); }

}  // namespace

ApiClient::ApiClient(std::string host, std::uint16_t port, bool secure, std::string trustedCertificate)
    : _host(std::move(host)), _port(port), _secure(secure), _trustedCertificate(std::move(trustedCertificate)) {}

std::optional<ApiResponse> ApiClient::Get(const std::string& target) const {
    return SendRequest(target, Method::Get, {});
}

std::optional<ApiResponse> ApiClient::Post(const std::string& target, const nlohmann::json& body) const {
    return SendRequest(target, Method::Post, Compact(body));
}

std::optional<ApiResponse> ApiClient::Put(const std::string& target, const nlohmann::json& body) const {
    return SendRequest(target, Method::Put, Compact(body));
}

std::optional<ApiResponse> ApiClient::Delete(const std::string& target) const {
    return SendRequest(target, Method::Delete, {});
}

std::optional<ApiResponse> ApiClient::SendRequest(const std::string& target, Method method, std::string body) const {
    using boost::beast::http::verb;
    const verb beastVerb = method == Method::Get    ? verb::get
                           : method == Method::Post ? verb::post
                           : method == Method::Put  ? verb::put
                                                    : verb::delete_;
    try {
        if (_secure) return Exchange<true>(_host, _port, _trustedCertificate, target, beastVerb, std::move(body));
        return Exchange<false>(_host, _port, _trustedCertificate, target, beastVerb, std::move(body));
    } catch (const boost::system::system_error& error) {
        KLOG_ERR(boost::format("Boost system error: %1%") % error.what());
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Standard exception: %1%") % error.what());
    }
    return std::nullopt;
}

}  // namespace Korvel::Common::IO::HTTP
