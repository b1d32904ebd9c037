#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace Korvel::Common::IO {

/// What a log line shows of a hub message: its compact JSON without the secrets it carries. In the
/// message and in every "data" text that is JSON (a task, or a part of an answer):
/// - the value of a member named like a secret (password, passwd, secret, token, in any letter case)
///   becomes MASK;
/// - an "identifier" or "guid" text (the agent GUID of the subscription, of requests and answers)
///   keeps its first 8 characters only, followed by "-****" ("****" when it has no more than 8);
/// - an answer's "partition" text shows its length only, "(N characters)";
/// a "data" value that is not a JSON text shows its length only.
class HubLogText {
public:
    /// Replaces the value of a secret member.
    static constexpr const char* MASK = "??????";
    /// Deepest nesting of arrays and objects that is described (a hub request needs four, its task four).
    static constexpr std::size_t MAX_NESTING = 64;

    /// The message as a log line shows it; "(a message nested too deeply)" past MAX_NESTING.
    static std::string Describe(const nlohmann::json& message);
    /// Whether `value` nests arrays and objects at most `limit` deep; looked at without recursion,
    /// since copying or writing a deeper value would recurse once per level.
    static bool IsNestingAllowed(const nlohmann::json& value, std::size_t limit);
    /// An identity text as log lines show it: the first 8 characters and "-****".
    static std::string MaskIdentity(std::string_view identity);
};

}  // namespace Korvel::Common::IO
