// Property-list output of the system tools, turned into a property tree.
#include "Base/Common/Mac/MacXMLToJSONParser.h"
#include "fuzz/FuzzLogging.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietLogging();
    const std::string text(reinterpret_cast<const char*>(data), size);
    boost::property_tree::ptree out;
    try {
        Korvel::Common::MacXMLToJSONParser parser(text, out);
        parser.Parse("plist");
        parser.ParseDict("plist.dict");
    } catch (const boost::property_tree::ptree_error&) {
    } catch (const std::logic_error&) {
    }
    Korvel::Common::MacXMLToJSONParser::SearchNode(out, "_items");
    return 0;
}
