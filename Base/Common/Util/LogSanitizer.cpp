#include "Base/Common/Util/LogSanitizer.h"

#include "Base/Common/Util/Logger.h"

#include <algorithm>
#include <boost/format.hpp>
#include <cctype>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace Korvel::Common {

namespace {

bool HoldsJsonText(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    return first != std::string::npos && (text[first] == '{' || text[first] == '[');
}

}  // namespace

std::string LogSanitizer::Sanitize(const std::string& text) { return MaskGuids(MaskConnectionString(text)); }

namespace {

struct GuidRegistry {
    std::mutex mutex;
    // Each registered GUID in the letter cases a line may show it in.
    std::vector<std::string> forms;
};

GuidRegistry& RegisteredGuidForms() {
    static auto* registry = new GuidRegistry();
    return *registry;
}

std::string GuidInCase(std::string text, int (*change)(int)) {
    for (char& c : text) c = static_cast<char>(change(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

void LogSanitizer::RegisterGuid(const std::string& guid) {
    if (guid.size() < GUID_MIN_LENGTH) return;
    auto& registry = RegisteredGuidForms();
    std::lock_guard lock(registry.mutex);
    for (const std::string& form : {guid, GuidInCase(guid, ::tolower), GuidInCase(guid, ::toupper)})
        if (std::find(registry.forms.begin(), registry.forms.end(), form) == registry.forms.end())
            registry.forms.push_back(form);
}

void LogSanitizer::ForgetGuids() {
    auto& registry = RegisteredGuidForms();
    std::lock_guard lock(registry.mutex);
    registry.forms.clear();
}

std::string LogSanitizer::MaskGuids(const std::string& text) {
    auto& registry = RegisteredGuidForms();
    std::lock_guard lock(registry.mutex);
    if (registry.forms.empty()) return text;
    std::string masked = text;
    for (const std::string& form : registry.forms) {
        const std::string replacement = form.substr(0, GUID_KEPT) + "-" + MASK;
        for (std::size_t at = masked.find(form); at != std::string::npos;
             at = masked.find(form, at + replacement.size()))
            masked.replace(at, form.size(), replacement);
    }
    return masked;
}

namespace {

constexpr std::string_view PROXY_PASSWORD = "proxyPassword";
constexpr std::string_view PROXY_PASSWORD_CLOSE = "</proxyPassword>";

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The masked span [begin, end) of the password whose name starts at `name`, when one is there:
// the element `<proxyPassword>...</proxyPassword>` (no '<' inside) or the attribute
// `proxyPassword = "..."`.
std::optional<std::pair<std::size_t, std::size_t>> PasswordSpan(const std::string& xml, std::size_t name) {
    const std::size_t after = name + PROXY_PASSWORD.size();
    if (name > 0 && xml[name - 1] == '<' && after < xml.size() && xml[after] == '>') {
        const std::size_t end = xml.find('<', after + 1);
        if (end != std::string::npos && xml.compare(end, PROXY_PASSWORD_CLOSE.size(), PROXY_PASSWORD_CLOSE) == 0)
            return std::pair{after + 1, end};
    }
    std::size_t at = after;
    while (at < xml.size() && IsXmlBlank(xml[at])) ++at;
    if (at >= xml.size() || xml[at] != '=') return std::nullopt;
    ++at;
    while (at < xml.size() && IsXmlBlank(xml[at])) ++at;
    if (at >= xml.size() || xml[at] != '"') return std::nullopt;
    const std::size_t end = xml.find('"', at + 1);
    if (end == std::string::npos) return std::nullopt;
    return std::pair{at + 1, end};
}

}  // namespace

// One pass over the text (a pattern engine would recurse once per character of a long value).
std::string LogSanitizer::MaskProxyPassword(const std::string& xml) {
    std::string masked;
    masked.reserve(xml.size());
    std::size_t copied = 0;
    std::size_t name = xml.find(PROXY_PASSWORD);
    while (name != std::string::npos) {
        if (const auto span = PasswordSpan(xml, name)) {
            masked.append(xml, copied, span->first - copied).append(MASK);
            copied = span->second;
            name = xml.find(PROXY_PASSWORD, span->second);
        } else {
            name = xml.find(PROXY_PASSWORD, name + 1);
        }
    }
    return masked.append(xml, copied, std::string::npos);
}

std::string LogSanitizer::MaskConnectionString(const std::string& text) {
    static const std::string marker = KEY_MARKER;
    std::string masked = text;
    std::size_t at = masked.find(marker);
    while (at != std::string::npos) {
        const std::size_t start = at + marker.size();
        std::size_t end = masked.find(SEPARATOR, start);
        if (end == std::string::npos) end = masked.size();
        masked.replace(start, end - start, MASK);
        at = masked.find(marker, start + std::char_traits<char>::length(MASK));
    }
    return masked;
}

namespace {

// The length of the quote at `at`: 1 for '"', 2 for an escaped '\"', 0 for none.
std::size_t QuoteAt(const std::string& text, std::size_t at) {
    if (at < text.size() && text[at] == '"') return 1;
    if (at + 1 < text.size() && text[at] == '\\' && text[at + 1] == '"') return 2;
    return 0;
}

std::size_t SkipBlanks(const std::string& text, std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
    return at;
}

// End (exclusive) of a value that starts at `at` and is not quoted.
std::size_t BareValueEnd(const std::string& text, std::size_t at) {
    while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']' && text[at] != ' ' &&
           text[at] != '\n' && text[at] != '\r' && text[at] != '\t' && text[at] != '\\')
        ++at;
    return at;
}

// End (exclusive, at the closing quote) of a quoted value that starts after a quote of `quote` characters.
std::size_t QuotedValueEnd(const std::string& text, std::size_t at, std::size_t quote) {
    while (at < text.size()) {
        if (quote == 1) {
            if (text[at] == '\\') {
                at += 2;
                continue;
            }
            if (text[at] == '"') return at;
        } else if (text.compare(at, 2, "\\\"") == 0) {
            return at;
        } else if (text[at] == '\\') {
            at += 2;
            continue;
        }
        ++at;
    }
    return text.size();
}

}  // namespace

std::string LogSanitizer::MaskJsonMember(const std::string& text, const std::string& member) {
    if (member.empty()) return text;
    std::string masked = text;
    std::size_t at = 0;
    while (at < masked.size()) {
        const std::size_t quote = QuoteAt(masked, at);
        if (quote == 0) {
            ++at;
            continue;
        }
        const std::size_t name = at + quote;
        const bool named =
            masked.size() >= name + member.size() &&
            std::equal(
                member.begin(), member.end(), masked.begin() + static_cast<std::ptrdiff_t>(name), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                });
        const std::size_t closing = name + member.size();
        if (!named || QuoteAt(masked, closing) != quote) {
            at = name;
            continue;
        }
        std::size_t cursor = SkipBlanks(masked, closing + quote);
        if (cursor >= masked.size() || masked[cursor] != ':') {
            at = cursor;
            continue;
        }
        cursor = SkipBlanks(masked, cursor + 1);
        const std::size_t valueQuote = QuoteAt(masked, cursor);
        std::size_t start = cursor;
        std::size_t end = 0;
        if (valueQuote != 0) {
            start = cursor + valueQuote;
            end = QuotedValueEnd(masked, start, valueQuote);
        } else {
            end = BareValueEnd(masked, start);
        }
        masked.replace(start, end - start, MASK);
        at = start + std::char_traits<char>::length(MASK) + valueQuote;
    }
    return masked;
}

nlohmann::json LogSanitizer::Sanitize(const nlohmann::json& value) {
    nlohmann::json copy = value;
    Visit(copy);
    return copy;
}

void LogSanitizer::Visit(nlohmann::json& value) {
    if (value.is_object()) {
        auto member = value.find(CONNECTION_STRING_MEMBER);
        if (member != value.end() && member->is_string())
            *member = MaskConnectionString(member->get_ref<const std::string&>());
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it->is_string())
                VisitEmbedded(*it, it.key());
            else
                Visit(*it);
        }
    } else if (value.is_array()) {
        // Strings inside arrays are examined too: they may hold JSON text with a connection string.
        for (auto& element : value) {
            if (element.is_string())
                VisitEmbedded(element, "[]");
            else
                Visit(element);
        }
    }
}

void LogSanitizer::VisitEmbedded(nlohmann::json& text, const std::string& name) {
    const std::string& content = text.get_ref<const std::string&>();
    if (!HoldsJsonText(content)) return;
    try {
        nlohmann::json parsed = nlohmann::json::parse(content, nullptr, true, false);
        Visit(parsed);
        text = parsed.dump();
    } catch (const std::exception& e) {
        KLOG_DBG((boost::format("LogSanitizer: malformed JSON in field '%1%': %2%") % name % e.what()).str());
    }
}

}  // namespace Korvel::Common
