#include "Base/Common/Platform/Host/XmlPropertyListStore.h"
#include "Base/Common/Platform/NestingLimit.h"

#include <boost/beast/core/detail/base64.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Korvel::Common::Platform::Host {

namespace {

namespace pt = boost::property_tree;

constexpr int MAX_DEPTH = static_cast<int>(NestingLimit::MAX_DEPTH);

std::string DecodeBase64(const std::string& text) {
    std::string compact;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') compact.push_back(c);
    // decoded_size rounds down, but the decoder writes the bytes of a trailing partial group too.
    std::string bytes((compact.size() + 3) / 4 * 3, '\0');
    const auto [written, read] = boost::beast::detail::base64::decode(bytes.data(), compact.data(), compact.size());
    // The decoder stops at the padding; anything else left over is not Base64.
    if (compact.find_first_not_of('=', read) != std::string::npos) throw std::runtime_error("bad base64");
    bytes.resize(written);
    return bytes;
}

CfValue Convert(const std::string& name, const pt::ptree& node, int depth) {
    if (depth > MAX_DEPTH) throw std::runtime_error("nested too deeply");
    if (name == "string") return CfValue::String(node.data());
    if (name == "date") return CfValue::Date(node.data());
    if (name == "data") return CfValue::Data(DecodeBase64(node.data()));
    if (name == "true") return CfValue::Boolean(true);
    if (name == "false") return CfValue::Boolean(false);
    if (name == "integer") {
        const std::string& text = node.data();
        std::size_t used = 0;
        const long long value = std::stoll(text, &used, 10);
        if (used != text.size()) throw std::runtime_error("bad integer");
        return CfValue::Integer(value);
    }
    if (name == "real") {
        const std::string& text = node.data();
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        if (used != text.size()) throw std::runtime_error("bad real");
        return CfValue::Real(value);
    }
    if (name == "array") {
        CfValue array = CfValue::Array();
        for (const auto& [childName, child] : node)
            if (childName != "<xmlattr>" && childName != "<xmlcomment>")
                array.array.push_back(Convert(childName, child, depth + 1));
        return array;
    }
    if (name == "dict") {
        CfValue dict = CfValue::Dictionary();
        const std::string* key = nullptr;
        for (const auto& [childName, child] : node) {
            if (childName == "<xmlattr>" || childName == "<xmlcomment>") continue;
            if (key == nullptr) {
                if (childName != "key") throw std::runtime_error("value without key");
                key = &child.data();
                continue;
            }
            dict.dictionary.emplace_back(CfValue::String(*key), Convert(childName, child, depth + 1));
            key = nullptr;
        }
        if (key != nullptr) throw std::runtime_error("key without value");
        return dict;
    }
    throw std::runtime_error("unknown element " + name);
}

}  // namespace

CfValuePtr XmlPropertyListStore::ParseXml(const std::string& text) {
    try {
        pt::ptree document;
        NestingLimit::ReadXml(text, document, pt::xml_parser::trim_whitespace);
        const auto plist = document.get_child_optional("plist");
        if (!plist) return nullptr;
        for (const auto& [name, node] : *plist) {
            if (name == "<xmlattr>" || name == "<xmlcomment>") continue;
            return std::make_shared<const CfValue>(Convert(name, node, 0));
        }
    } catch (const std::exception&) {
    }
    return nullptr;
}

CfValuePtr XmlPropertyListStore::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return nullptr;
    return ParseXml(content.str());
}

}  // namespace Korvel::Common::Platform::Host
