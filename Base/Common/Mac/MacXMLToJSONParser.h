#pragma once

#include <boost/optional.hpp>
#include <boost/property_tree/ptree.hpp>

#include <string>
#include <utility>

namespace Korvel::Common {

/// Turns XML property-list output of the system tools into a property tree shaped like Boost's
/// JSON form: dictionary keys become named children, array elements unnamed children.
class MacXMLToJSONParser {
public:
    /// Reads `text` (lines before the first one starting with "<" dropped, the rest joined with line
    /// feeds) and binds `output`, which must outlive the parser. Throws xml_parser_error on malformed
    /// XML or on elements nested deeper than NestingLimit::MAX_DEPTH.
    MacXMLToJSONParser(const std::string& text, boost::property_tree::ptree& output);

    /// Adds the children of the node at `rootPath` as one unnamed-children tree under "array".
    /// Throws std::logic_error "XML does not contain main tags" when the path is absent.
    void Parse(const std::string& rootPath);
    /// Converts the dictionary at `rootPath` into the output's root.
    void ParseDict(const std::string& rootPath);

    /// The first node at the relative `path`: below `tree` itself, then depth-first below each child.
    static boost::optional<boost::property_tree::ptree&> SearchNode(boost::property_tree::ptree& tree,
                                                                    const std::string& path);
    /// Converts one array element into an unnamed child of `target`; throws "Unknow tag".
    void InsertValue(const std::pair<const std::string, boost::property_tree::ptree>& element,
                     boost::property_tree::ptree& target);
    /// Converts the key/value pairs of one dictionary into `target`; throws "Unknow tag".
    void LoadXMLData(const boost::property_tree::ptree& dict, boost::property_tree::ptree& target);

private:
    const boost::property_tree::ptree& RootNode(const std::string& rootPath) const;

    boost::property_tree::ptree _document;
    boost::property_tree::ptree& _output;
};

}  // namespace Korvel::Common
