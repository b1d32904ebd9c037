#include "Base/Common/Util/LogSanitizer.h"

#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>
#include <nlohmann/json.hpp>

namespace Korvel::Common {

namespace {

bool HoldsJsonText(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    return first != std::string::npos && (text[first] == '{' || text[first] == '[');
}

}  // namespace

std::string LogSanitizer::Sanitize(const std::string& text) { return MaskConnectionString(text); }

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
