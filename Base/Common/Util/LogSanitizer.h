#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace Korvel::Common {

/// Masks connection-string secrets ("SharedAccessKey=" values) in texts and JSON values for the log.
class LogSanitizer {
public:
    static constexpr const char* KEY_MARKER = "SharedAccessKey=";
    static constexpr const char* SEPARATOR = ";";
    static constexpr const char* MASK = "****";
    static constexpr const char* CONNECTION_STRING_MEMBER = "connectionString";

    /// MaskConnectionString(text).
    static std::string Sanitize(const std::string& text);
    /// The text with every shared-access-key value replaced by "****".
    static std::string MaskConnectionString(const std::string& text);
    /// A masked copy of `value`: connection strings and JSON text held in strings, at any depth.
    static nlohmann::json Sanitize(const nlohmann::json& value);
    /// The text with the value of every JSON member named `member` (any letter case; also inside JSON
    /// text held in a string, where the quotes are escaped) replaced by "****". For request and
    /// answer texts that carry the agent's token.
    static std::string MaskJsonMember(const std::string& text, const std::string& member = "token");
    /// The configuration XML with the value of every proxy password (attribute or element) replaced
    /// by "****".
    static std::string MaskProxyPassword(const std::string& xml);

private:
    static void Visit(nlohmann::json& value);
    /// Masks JSON text held in a string; logs and keeps it when it does not parse.
    static void VisitEmbedded(nlohmann::json& text, const std::string& name);
};

}  // namespace Korvel::Common
