#include "Base/Common/IO/Hub/HubLogText.h"

#include "Base/Common/Entities/TaskRequest.h"
#include "Base/Common/IO/Hub/HubRecords.h"

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Korvel::Common::IO {

namespace {

constexpr const char* HUB_LOG_PARTITION = "partition";
constexpr const char* HUB_LOG_GUID = "guid";
constexpr const char* HUB_LOG_TOO_DEEP = "(a message nested too deeply)";

std::string HubLogCompact(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string HubLogLength(std::size_t size, const char* unit) { return "(" + std::to_string(size) + " " + unit + ")"; }

// A "data" text parsed, refused past the nesting limit while it is read (so nothing deeper is ever
// built); none when it is not JSON or too deep.
std::optional<nlohmann::json> HubLogParse(std::string_view text) {
    try {
        return nlohmann::json::parse(text, [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            if (static_cast<std::size_t>(depth) > HubLogText::MAX_NESTING) throw std::length_error(HUB_LOG_TOO_DEEP);
            return true;
        });
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Masks `value` in place, without recursion; `dataTexts` says whether "data" texts are opened too
// (they are, in the message, and not inside a data text).
void HubLogMask(nlohmann::json& value, bool dataTexts) {
    std::vector<nlohmann::json*> pending{&value};
    while (!pending.empty()) {
        nlohmann::json* node = pending.back();
        pending.pop_back();
        if (node->is_array()) {
            for (auto& child : *node) pending.push_back(&child);
            continue;
        }
        if (!node->is_object()) continue;
        for (auto& [name, member] : node->items()) {
            if (TaskRequest::IsSecretParameterName(name)) {
                member = HubLogText::MASK;
            } else if ((name == ConnectionInfo::IDENTIFIER || name == HUB_LOG_GUID) && member.is_string()) {
                member = HubLogText::MaskIdentity(member.get<std::string>());
            } else if (name == HUB_LOG_PARTITION && member.is_string()) {
                member = HubLogLength(member.get<std::string>().size(), "characters");
            } else if (dataTexts && name == RequestInfo::DATA && member.is_string()) {
                auto data = HubLogParse(member.get<std::string>());
                if (!data) {
                    member = HubLogLength(member.get<std::string>().size(), "characters");
                } else {
                    HubLogMask(*data, false);
                    member = HubLogCompact(*data);
                }
            } else if (dataTexts && name == RequestInfo::DATA && member.is_structured()) {
                member = HubLogLength(HubLogCompact(member).size(), "characters");
            } else {
                pending.push_back(&member);
            }
        }
    }
}

}  // namespace

bool HubLogText::IsNestingAllowed(const nlohmann::json& value, std::size_t limit) {
    std::vector<std::pair<const nlohmann::json*, std::size_t>> pending{{&value, 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) continue;
        if (depth > limit) return false;
        for (const auto& child : *node) pending.emplace_back(&child, depth + 1);
    }
    return true;
}

std::string HubLogText::MaskIdentity(std::string_view identity) {
    if (identity.size() <= 8) return "****";
    return std::string(identity.substr(0, 8)) + "-****";
}

std::string HubLogText::Describe(const nlohmann::json& message) {
    if (!IsNestingAllowed(message, MAX_NESTING)) return HUB_LOG_TOO_DEEP;
    nlohmann::json copy = message;
    HubLogMask(copy, true);
    return HubLogCompact(copy);
}

}  // namespace Korvel::Common::IO
