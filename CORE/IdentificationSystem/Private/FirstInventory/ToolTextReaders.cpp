#include "CORE/IdentificationSystem/Private/FirstInventory/ToolTextReaders.h"

#include "Base/Common/Util/TimeFunctions.h"

#include <boost/algorithm/string/erase.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <ctime>
#include <iomanip>
#include <sstream>
#include <string_view>

namespace Korvel::CORE::ToolText {

namespace {

constexpr std::size_t VENDOR_WINDOW_LINES = 20;
constexpr const char* LEASE_TIME_FORMAT = "%Y-%m-%dT%H:%M:%SZ";

// Calls `visit` with every line of `text` (without its line feed); the last line may lack one.
template <typename Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        const auto stop = end == std::string_view::npos ? text.size() : end;
        visit(text.substr(start, stop - start));
        start = stop + 1;
    }
}

std::string OptionValueOf(std::string_view line) {
    const auto first = line.find(':');
    if (first == std::string_view::npos) return {};
    const auto second = line.find(':', first + 1);
    const auto value =
        line.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
    std::string cleaned;
    for (const char c : value)
        if (c != '{' && c != '}' && c != ' ') cleaned.push_back(c);
    return cleaned;
}

void JoinLine(std::string& joined, const std::string& piece) {
    if (!joined.empty()) joined.push_back('\n');
    joined += piece;
}

}  // namespace

std::string PacketOption(const std::string& packet, const std::string& option) {
    std::string value;
    bool any = false;
    ForEachLine(packet, [&](std::string_view line) {
        if (line.find(option) == std::string_view::npos) return;
        if (any) value.push_back('\n');
        value += OptionValueOf(line);
        any = true;
    });
    return value;
}

std::string VendorNear(const std::string& listing, const std::string& searchKey) {
    const std::string addressLine = "\"IOMACAddress\" = <" + searchKey + ">";
    std::string found;
    std::size_t window = 0;  // lines still inside the window of the last address line
    ForEachLine(listing, [&](std::string_view line) {
        if (line.find(addressLine) != std::string_view::npos) window = VENDOR_WINDOW_LINES + 1;
        if (window == 0) return;
        --window;
        if (line.find("\"IOVendor\"") == std::string_view::npos) return;
        const auto equals = line.find(" = ");
        if (equals == std::string_view::npos) return;
        auto value = line.substr(equals + 3);
        value = value.substr(0, value.find(" = "));
        JoinLine(found, std::string(value));
    });
    boost::algorithm::erase_all(found, "\"");
    boost::algorithm::trim(found);
    return found;
}

std::string DomainFromResolver(const std::string& resolverText) {
    std::optional<std::string> domain;
    ForEachLine(resolverText, [&](std::string_view view) {
        if (domain) return;
        std::string line(view);
        if (line.find("domain") != std::string::npos) {
            boost::algorithm::erase_all(line, "domain ");
            domain = std::move(line);
        } else if (line.find("search") != std::string::npos) {
            boost::algorithm::erase_all(line, "search ");
            domain = std::move(line);
        }
    });
    return domain.value_or("");
}

std::string LeaseStartText(const std::string& leaseFile) {
    bool next = false;
    std::optional<std::string> text;
    ForEachLine(leaseFile, [&](std::string_view view) {
        if (text) return;
        if (next) {
            std::string line(view);
            if (line.find("date") != std::string::npos) {
                boost::algorithm::erase_all(line, "<date>");
                boost::algorithm::erase_all(line, "</date>");
            }
            boost::algorithm::trim_left(line);
            text = std::move(line);
            return;
        }
        next = view.find("LeaseStartDate") != std::string_view::npos;
    });
    return text.value_or("");
}

std::optional<std::int64_t> UtcSeconds(const std::string& text) {
    // The shape first: the stream reader accepts a text that ends early.
    constexpr std::string_view SHAPE = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() < SHAPE.size()) return std::nullopt;
    for (std::size_t i = 0; i < SHAPE.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (SHAPE[i] == 'd' ? !digit : text[i] != SHAPE[i]) return std::nullopt;
    }
    std::tm fields{};
    std::istringstream in(text);
    in >> std::get_time(&fields, LEASE_TIME_FORMAT);
    if (in.fail()) return std::nullopt;
    const auto instant = UTCStringToTimePoint(text, LEASE_TIME_FORMAT);
    return std::chrono::duration_cast<std::chrono::seconds>(instant.time_since_epoch()).count();
}

}  // namespace Korvel::CORE::ToolText
