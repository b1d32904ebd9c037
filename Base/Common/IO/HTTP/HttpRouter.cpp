#include "Base/Common/IO/HTTP/HttpRouter.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include <sstream>

namespace Korvel::Common::IO::HTTP {

namespace http = boost::beast::http;

namespace {

std::vector<std::string> Segments(const std::string& text) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    boost::algorithm::split(parts, text, boost::algorithm::is_any_of("/"), boost::algorithm::token_compress_on);
    return parts;
}

template <typename Number>
bool ReadNumber(const std::string& text, std::vector<PathArgument>& arguments) {
    std::istringstream in(text);
    Number value{};
    if (!(in >> value)) return false;
    arguments.emplace_back(value);
    return true;
}

}  // namespace

bool HttpRouter::GetHttpPathArguments(const std::string& pattern, const std::string& target,
                                      std::vector<PathArgument>& arguments) {
    arguments.clear();
    const auto patternParts = Segments(pattern);
    const auto targetParts = Segments(target);
    if (patternParts.empty() || patternParts.size() != targetParts.size()) return false;
    for (std::size_t i = 1; i < patternParts.size(); ++i) {
        const auto& expected = patternParts[i];
        const auto& actual = targetParts[i];
        if (expected.find('{') != std::string::npos) {
            if (expected == "{d}") {
                if (!ReadNumber<std::int64_t>(actual, arguments)) return false;
            } else if (expected == "{f}") {
                if (!ReadNumber<double>(actual, arguments)) return false;
            } else if (expected == "{s}") {
                arguments.emplace_back(actual);
            } else {
                return false;
            }
        } else if (expected != actual) {
            return false;
        }
    }
    return true;
}

const RouteHandler* HttpRouter::GetHttpHandler(const RouteTable& routes, const HttpRequest& request,
                                               HttpResponse& response, std::vector<PathArgument>& arguments) {
    arguments.clear();
    const std::string target(request.target());
    const auto method = routes.find(request.method());
    if (method == routes.end()) {
        response.result(http::status::bad_request);
        response.set(http::field::content_type, "text/plain");
        response.body() = "Invalid request-method '" + std::string(request.method_string()) + "'";
        return nullptr;
    }
    if (const auto exact = method->second.find(target); exact != method->second.end()) return &exact->second;
    for (const auto& [pattern, handler] : method->second)
        if (GetHttpPathArguments(pattern, target, arguments)) return &handler;
    arguments.clear();
    response.result(http::status::not_found);
    response.set(http::field::content_type, "text/plain");
    response.body() = "Path was not found '" + target + "'";
    return nullptr;
}

}  // namespace Korvel::Common::IO::HTTP
