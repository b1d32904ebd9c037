#include "Base/Common/IO/HTTP/HttpContentDispositionProcessor.h"

#include "Base/Common/Util/Logger.h"

#include <boost/algorithm/string/trim.hpp>
#include <boost/beast/core/detail/base64.hpp>
#include <boost/format.hpp>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

namespace Korvel::Common::IO::HTTP {

namespace {

std::string DecodeBase64(const std::string& text) {
    namespace base64 = boost::beast::detail::base64;
    std::string out(base64::decoded_size(text.size()), '\0');
    const auto result = base64::decode(out.data(), text.data(), text.size());
    out.resize(result.first);
    return out;
}

}  // namespace

std::optional<std::string> HttpContentDispositionProcessor::GetValue(std::string_view header, std::string_view key) {
    KLOG_ENTER();
    const std::string needle = std::string(key) + "=";
    const auto found = header.find(needle);
    if (found == std::string_view::npos) {
        KLOG_ERR(boost::format("Content disposition does not have %1%: %2%") % needle % std::string(header));
        KLOG_EXIT();
        return std::nullopt;
    }
    const auto start = found + needle.size();
    const auto end = header.find(';', start);
    std::string value(header.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    boost::algorithm::trim(value);
    value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
    KLOG_EXIT();
    return value;
}

std::optional<std::string> HttpContentDispositionProcessor::GetFileName(std::string_view header) {
    return GetValue(header, "filename");
}

std::optional<std::uint64_t> HttpContentDispositionProcessor::GetFileSize(std::string_view header) {
    KLOG_ENTER();
    const auto text = GetValue(header, "size");
    if (!text || text->empty()) return std::nullopt;
    // Stream extraction of an unsigned number would wrap a leading minus sign: refuse it. A plus
    // sign is read as extraction reads it.
    const auto first = text->find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::nullopt;
    const char lead = (*text)[first];
    if (lead != '+' && !std::isdigit(static_cast<unsigned char>(lead))) return std::nullopt;
    std::istringstream in(*text);
    std::uint64_t size = 0;
    if (!(in >> size)) return std::nullopt;
    KLOG_EXIT();
    return size;
}

std::string HttpContentDispositionProcessor::GetReadableFilename(const std::string& name) {
    KLOG_ENTER();
    std::vector<std::string> parts;
    std::string current;
    for (char c : name) {
        if (c == '?') {
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) parts.push_back(current);
    if (parts.size() < 4) return {};
    KLOG_DET(boost::format("Transforming filename from: %s to readable format") % name);
    std::string decoded = DecodeBase64(parts[3]);
    for (char& c : decoded) {
        const auto byte = static_cast<unsigned char>(c);
        const bool keep = (byte < 0x80 && std::isalnum(byte)) || c == '.';
        if (!keep) c = '_';
    }
    KLOG_EXIT();
    return decoded;
}

}  // namespace Korvel::Common::IO::HTTP
