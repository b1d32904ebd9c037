#pragma once

#include <boost/property_tree/ptree_fwd.hpp>
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace Korvel::Common {

/// The nesting limit of the parsers of outside and tool text: a pre-scan that finds nesting deeper
/// than the limit before a recursive parser (which would run out of stack) sees the text.
class NestingLimit {
public:
    /// Deepest nesting accepted: arrays and objects in JSON, elements in XML.
    static constexpr std::size_t MAX_DEPTH = 512;

    /// Offset of the first "[" or "{" nested deeper than `limit` (strings skipped), or npos.
    static std::size_t FindTooDeepJson(std::string_view text, std::size_t limit = MAX_DEPTH);
    /// Offset of the first element start tag nested deeper than `limit`, or npos, as a conforming
    /// XML reader (wxWidgets' XML document) reads the text. Comments, CDATA sections, processing
    /// instructions, declarations, the document type's internal subset and quoted attribute values
    /// are skipped.
    static std::size_t FindTooDeepXml(std::string_view text, std::size_t limit = MAX_DEPTH);
    /// The same as boost's property-tree XML reader reads the text, which takes quotes in element
    /// and attribute names, a document type declaration inside an element, and skips an internal
    /// subset by counting brackets: each reader's scan follows that reader's rules.
    static std::size_t FindTooDeepPropertyTreeXml(std::string_view text, std::size_t limit = MAX_DEPTH);

    /// The error text of a refused document.
    static std::string Message();

    /// boost::property_tree::read_json of `text`; nesting deeper than the limit raises the reader's
    /// json_parser_error before the parse.
    static void ReadJson(const std::string& text, boost::property_tree::ptree& tree);
    /// boost::property_tree::read_xml of `text` with `flags`; nesting deeper than the limit raises
    /// the reader's xml_parser_error before the parse.
    static void ReadXml(const std::string& text, boost::property_tree::ptree& tree, int flags);
    /// nlohmann::json::parse of `text`; nesting deeper than the limit raises its parse_error before the parse.
    static nlohmann::json ParseJson(std::string_view text);
};

}  // namespace Korvel::Common
