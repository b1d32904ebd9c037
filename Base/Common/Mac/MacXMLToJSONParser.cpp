#include "Base/Common/Mac/MacXMLToJSONParser.h"

#include "Base/Common/Platform/NestingLimit.h"

#include <boost/property_tree/xml_parser.hpp>

#include <cstdint>
#include <stdexcept>

namespace Korvel::Common {

namespace pt = boost::property_tree;

namespace {

// The node at a dictionary key read as a path with "." as the separator: each part below the first
// child of that name, created where there is none, and the last part a new child when `add` is set.
// The tree's own put and add_child do the same, but assert on an empty last part (an empty key, or
// one that ends with "."), which tool output can hold.
pt::ptree& NodeAtKey(pt::ptree& target, const std::string& key, bool add) {
    pt::ptree* node = &target;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = key.find('.', start);
        const bool last = dot == std::string::npos;
        std::string part = key.substr(start, last ? std::string::npos : dot - start);
        const auto found = add && last ? node->not_found() : node->find(part);
        node = found == node->not_found() ? &node->push_back({std::move(part), pt::ptree()})->second : &found->second;
        if (last) return *node;
        start = dot + 1;
    }
}

}  // namespace

MacXMLToJSONParser::MacXMLToJSONParser(const std::string& text, pt::ptree& output) : _output(output) {
    // The lines from the first one that starts with "<", each without its line break (and a carriage
    // return before it), joined with line feeds: a value written over several lines keeps them.
    std::size_t start = 0;
    while (start < text.size() && text[start] != '<') {
        const std::size_t end = text.find('\n', start);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    std::string xml;
    xml.reserve(text.size() - start);
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string::npos || end + 1 == text.size();
        if (end == std::string::npos) end = text.size();
        std::size_t length = end - start;
        if (length > 0 && text[start + length - 1] == '\r') --length;
        xml.append(text, start, length);
        if (!last) xml += '\n';
        start = end + 1;
    }
    NestingLimit::ReadXml(xml, _document, 0);
}

const pt::ptree& MacXMLToJSONParser::RootNode(const std::string& rootPath) const {
    const auto root = _document.get_child_optional(pt::ptree::path_type(rootPath, '.'));
    if (!root) throw std::logic_error("XML does not contain main tags");
    return *root;
}

void MacXMLToJSONParser::Parse(const std::string& rootPath) {
    const pt::ptree& root = RootNode(rootPath);
    pt::ptree array;
    for (const auto& child : root) InsertValue(child, array);
    // Each finished tree is swapped into its place, never copied: a copy per level would cost the
    // depth of the document times its size.
    _output.add_child("array", pt::ptree()).swap(array);
}

void MacXMLToJSONParser::ParseDict(const std::string& rootPath) { LoadXMLData(RootNode(rootPath), _output); }

boost::optional<pt::ptree&> MacXMLToJSONParser::SearchNode(pt::ptree& tree, const std::string& path) {
    if (auto found = tree.get_child_optional(pt::ptree::path_type(path, '.'))) return found;
    for (auto& child : tree)
        if (auto found = SearchNode(child.second, path)) return found;
    return boost::none;
}

void MacXMLToJSONParser::InsertValue(const std::pair<const std::string, pt::ptree>& element, pt::ptree& target) {
    const std::string& name = element.first;
    if (name == "string" || name == "real" || name == "integer" || name == "date" || name == "true" ||
        name == "false" || name == "data") {
        target.push_back({"", element.second});
    } else if (name == "array") {
        pt::ptree array;
        for (const auto& child : element.second) InsertValue(child, array);
        target.push_back({"", pt::ptree()})->second.swap(array);
    } else if (name == "dict") {
        pt::ptree dict;
        LoadXMLData(element.second, dict);
        target.push_back({"", pt::ptree()})->second.swap(dict);
    } else if (name != "<xmlattr>") {
        throw std::logic_error("Unknow tag");
    }
}

void MacXMLToJSONParser::LoadXMLData(const pt::ptree& dict, pt::ptree& target) {
    boost::optional<std::string> key;
    for (const auto& [name, value] : dict) {
        if (!key) {
            if (name == "key") key = value.data();
            continue;
        }
        const std::string path = std::move(*key);
        key.reset();
        if (name == "string" || name == "date" || name == "data") {
            NodeAtKey(target, path, false).put_value(value.data());
        } else if (name == "real") {
            // Converted before the node is made: a text that is no number adds nothing.
            const auto number = value.get_value<double>();
            NodeAtKey(target, path, false).put_value(number);
        } else if (name == "integer") {
            const auto number = value.get_value<std::int64_t>();
            NodeAtKey(target, path, false).put_value(number);
        } else if (name == "true" || name == "false") {
            NodeAtKey(target, path, false).put_value(name);
        } else if (name == "array") {
            pt::ptree array;
            for (const auto& child : value) InsertValue(child, array);
            NodeAtKey(target, path, true).swap(array);
        } else if (name == "dict") {
            pt::ptree sub;
            LoadXMLData(value, sub);
            NodeAtKey(target, path, true).swap(sub);
        } else {
            throw std::logic_error("Unknow tag");
        }
    }
}

}  // namespace Korvel::Common
