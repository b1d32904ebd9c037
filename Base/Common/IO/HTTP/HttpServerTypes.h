#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/verb.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace Korvel::Common::IO::HTTP {

/// Request and response of the local server; bodies are text.
using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;
/// The value of one path placeholder: {d} integer, {f} double, {s} text.
using PathArgument = std::variant<std::int64_t, double, std::string>;
/// Fills the response for a request; the arguments hold one value per placeholder.
using RouteHandler = std::function<void(const HttpRequest&, HttpResponse&, const std::vector<PathArgument>&)>;
/// Per method, pattern text (byte order) to handler.
using RouteTable = std::map<boost::beast::http::verb, std::map<std::string, RouteHandler>>;

/// Where a secure server writes its key (mode 0600) and certificate anew, and loads them from.
struct ServerCertificateFiles {
    std::filesystem::path key;
    std::filesystem::path certificate;
};

}  // namespace Korvel::Common::IO::HTTP
