#include "Base/Common/Util/URIHandler.h"

#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/StringConverter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace Korvel::Common {

const std::string DEFAULT_HTTPS_PROTOCOL = "https";

namespace {

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Splits at runs of white space. Leading white space is skipped; trailing white space gives
// one empty last piece.
std::vector<std::string> SplitBlanks(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size()) {
        if (!text.empty()) pieces.emplace_back();
        return pieces;
    }
    while (i < text.size()) {
        std::size_t start = i;
        while (i < text.size() && !IsBlank(text[i])) ++i;
        pieces.push_back(text.substr(start, i - start));
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i == text.size() && IsBlank(text.back())) pieces.emplace_back();
    }
    return pieces;
}

std::string Replaced(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

}  // namespace

URIHandler::URIHandler(std::string url) : _url(std::move(url)) {
    try {
        ParseURI(_url);
    } catch (const std::exception& e) {
        _valid = false;
        KLOG_ERR(std::string("URL parse failed: ") + e.what());
    }
}

void URIHandler::ParseURI(const std::string& url) {
    KLOG_ENTER();
    if (url.empty()) {
        KLOG_WRN("Url empty");
        KLOG_EXIT();
        return;
    }
    const auto pieces = SplitBlanks(Replaced(url, '/', ' '));
    if (pieces.size() >= 2) {
        for (char c : pieces[0])
            if (std::isalpha(static_cast<unsigned char>(c))) _scheme.push_back(c);
        _authorityText = pieces[1];
        ParseAuth(_authorityText);
        if (pieces.size() >= 3) {
            for (std::size_t i = 2; i < pieces.size(); ++i) _path += "/" + pieces[i];
            ParsePath();
        }
    } else {
        _valid = false;
        KLOG_ERR("Invalid URL");
    }

    auto port = Conversions::StringConverter::ParseInteger<std::uint16_t>(_authority.port);
    if (_hasPort && port)
        _defaultPort = *port;
    else
        _defaultPort = _scheme == DEFAULT_HTTPS_PROTOCOL ? 443 : 80;
    _isSSL = _defaultPort == 443 || _scheme == DEFAULT_HTTPS_PROTOCOL;
    KLOG_EXIT();
}

void URIHandler::ParseAuth(const std::string& authorityText) {
    const auto bracket = authorityText.find(']');
    if (bracket == std::string::npos) {
        const auto colon = authorityText.find(':');
        std::string candidate = authorityText;
        if (colon != std::string::npos) {
            if (authorityText.find(':', colon + 1) != std::string::npos) {
                _valid = false;
                return;
            }
            _hasPort = true;
            candidate = authorityText.substr(0, colon);
            ParsePort(authorityText, static_cast<unsigned int>(colon));
        }
        if (ValidIPv4(candidate) || ValidRegName(candidate)) {
            _authority.host = candidate;
            _valid = true;
        }
    } else {
        const auto colon = authorityText.find(':', bracket);
        if (colon != std::string::npos) {
            _hasPort = true;
            ParsePort(authorityText, static_cast<unsigned int>(colon));
        }
        if (ValidIPv6(authorityText)) {
            _authority.host = authorityText.substr(0, bracket + 1);
            _valid = true;
        } else {
            _valid = false;
        }
    }
    ParseUserInfo();
}

void URIHandler::ParsePort(const std::string& text, const unsigned int& position) {
    std::string digits;
    for (std::size_t i = position; i < text.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(text[i]))) digits.push_back(text[i]);
    _authority.port = Conversions::StringConverter::ParseInteger<std::uint16_t>(digits) ? digits : std::string();
}

void URIHandler::ParseUserInfo() {
    const auto at = _authority.host.find('@');
    if (at == std::string::npos) return;
    _authority.userInfo = _authority.host.substr(0, at);
    _authority.host = _authority.host.substr(at + 1);
}

void URIHandler::ParsePath() {
    const auto hash = _path.find('#');
    if (hash != std::string::npos) {
        _fragment = _path.substr(hash + 1);
        _path.erase(hash);
    }
    const auto question = _path.find('?');
    if (question != std::string::npos) {
        _query = _path.substr(question + 1);
        _path.erase(question);
    }
}

void URIHandler::RemoveBrackets(std::string& text) {
    std::erase(text, '[');
    std::erase(text, ']');
}

bool URIHandler::ValidIPv4(const std::string& text) {
    for (const auto& piece : SplitBlanks(Replaced(text, '.', ' ')))
        for (char c : piece)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool URIHandler::ValidIPv6(const std::string& text) {
    const auto pieces = SplitBlanks(Replaced(CropIPv6(text), ':', ' '));
    if (pieces.size() > 8) return false;
    return std::all_of(pieces.begin(), pieces.end(), IsValidHexet);
}

bool URIHandler::IsValidHexet(const std::string& text) {
    if (text.empty() || text.size() > 8) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 16);
    if (value > 0x7fffffffUL) return false;
    char written[16];
    std::snprintf(written, sizeof written, "%lx", value);
    return text == written;
}

bool URIHandler::ValidRegName(const std::string&) { return true; }

std::string URIHandler::CropIPv6(const std::string& text) {
    std::string cropped = text;
    const auto bracket = cropped.find(']');
    if (bracket != std::string::npos) cropped.erase(bracket + 1);
    RemoveBrackets(cropped);
    const auto zone = cropped.find('%');
    if (zone != std::string::npos) cropped.erase(zone);
    return cropped;
}

}  // namespace Korvel::Common
