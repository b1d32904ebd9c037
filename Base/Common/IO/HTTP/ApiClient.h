#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Korvel::Common::IO::HTTP {

/// One HTTP answer as the JSON clients see it.
struct ApiResponse {
    unsigned status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

/// A small JSON REST client for one host and port: every call is a fresh exchange through the
/// per-call client and returns the answer whatever its status, or nothing when the exchange failed
/// (logged). Keeps no connection, so one object may serve several threads.
class ApiClient {
public:
    /// `trustedCertificate` pins a loopback server's certificate file (empty: the system store).
    ApiClient(std::string host, std::uint16_t port, bool secure, std::string trustedCertificate = {});

    std::optional<ApiResponse> Get(const std::string& target) const;
    /// The body is the JSON value in compact form; invalid UTF-8 throws before anything is sent.
    std::optional<ApiResponse> Post(const std::string& target, const nlohmann::json& body) const;
    std::optional<ApiResponse> Put(const std::string& target, const nlohmann::json& body) const;
    std::optional<ApiResponse> Delete(const std::string& target) const;

private:
    enum class Method { Get, Post, Put, Delete };
    std::optional<ApiResponse> SendRequest(const std::string& target, Method method, std::string body) const;

    std::string _host;
    std::uint16_t _port;
    bool _secure;
    std::string _trustedCertificate;
};

}  // namespace Korvel::Common::IO::HTTP
