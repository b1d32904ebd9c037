// Probe verbs of the URI handler and the property-list parser.
#include "Base/Common/Mac/MacXMLToJSONParser.h"
#include "Base/Common/Util/URIHandler.h"
#include "Tests/Tools/ProbeVerbs.h"

#include <boost/property_tree/json_parser.hpp>

#include <fstream>
#include <iostream>
#include <sstream>

namespace Korvel::Probe {

namespace {

// uri URL: prints the parts, one "name<TAB>value" line each.
int Uri(const Arguments& arguments) {
    if (arguments.size() != 1) return UsageError("uri URL");
    const Korvel::Common::URIHandler uri(arguments[0]);
    std::cout << "scheme\t" << uri.GetScheme() << "\nuserinfo\t" << uri.GetUserInfo() << "\nhost\t" << uri.GetHost()
              << "\nport\t" << uri.GetPort() << "\npath\t" << uri.GetPath() << "\nquery\t" << uri.GetQuery()
              << "\nfragment\t" << uri.GetFragment() << "\nvalid\t" << uri.IsValidUri() << "\neffective_port\t"
              << uri.GetDefaultPort() << "\nssl\t" << uri.IsSSL() << '\n';
    return 0;
}

// plist2json FILE [ROOT]: the property list as JSON; ROOT "plist.dict" converts the top dictionary.
int PlistToJson(const Arguments& arguments) {
    if (arguments.empty() || arguments.size() > 2) return UsageError("plist2json FILE [ROOT]");
    std::ifstream in(arguments[0], std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << arguments[0] << '\n';
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
        boost::property_tree::ptree out;
        Korvel::Common::MacXMLToJSONParser parser(text.str(), out);
        const std::string root = arguments.size() == 2 ? arguments[1] : "plist";
        if (root == "plist.dict")
            parser.ParseDict(root);
        else
            parser.Parse(root);
        boost::property_tree::write_json(std::cout, out, false);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

void RegisterConverterVerbs(VerbTable& verbs) {
    verbs["uri"] = Uri;
    verbs["plist2json"] = PlistToJson;
}

}  // namespace Korvel::Probe
