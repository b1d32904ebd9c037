#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace Korvel::Common {

/// Masks secrets in texts and JSON values for the log: connection-string keys ("SharedAccessKey="
/// values) and every agent GUID registered with RegisterGuid (kept to its first 8 characters).
class LogSanitizer {
public:
    static constexpr const char* KEY_MARKER = "SharedAccessKey=";
    static constexpr const char* SEPARATOR = ";";
    static constexpr const char* MASK = "****";
    static constexpr const char* CONNECTION_STRING_MEMBER = "connectionString";
    /// Characters of a GUID a masked line keeps, so that support can still tell agents apart.
    static constexpr std::size_t GUID_KEPT = 8;
    /// Shortest text taken as a GUID (a shorter one would mask ordinary words).
    static constexpr std::size_t GUID_MIN_LENGTH = 16;

    /// MaskGuids(MaskConnectionString(text)).
    static std::string Sanitize(const std::string& text);
    /// Masks `guid` in every later line (also in upper or lower case); a GUID registered earlier
    /// stays masked. Ignores texts shorter than GUID_MIN_LENGTH. Thread-safe.
    static void RegisterGuid(const std::string& guid);
    /// Forgets every registered GUID (for tests).
    static void ForgetGuids();
    /// The text with each registered GUID replaced by its first 8 characters and "-****".
    static std::string MaskGuids(const std::string& text);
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
