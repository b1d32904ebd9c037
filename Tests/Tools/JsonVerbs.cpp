// Probe verbs of the JSON value.
#include "Base/Common/DataAccess/JSON.h"
#include "Tests/Tools/ProbeVerbs.h"

#include <fstream>
#include <iostream>
#include <iterator>

namespace Korvel::Probe {

namespace {

// json-ugly [FILE]: loads the JSON text (file or standard input) and prints its compact form.
int JsonUgly(const Arguments& arguments) {
    if (arguments.size() > 1) return UsageError("json-ugly [FILE]");
    std::string text;
    if (arguments.empty()) {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(arguments[0], std::ios::binary);
        if (!in) return UsageError("json-ugly [FILE] (cannot read " + arguments[0] + ")");
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::cout << json::JSON::Load(text).strUgly() << '\n';
    return 0;
}

}  // namespace

void RegisterJsonVerbs(VerbTable& verbs) { verbs["json-ugly"] = JsonUgly; }

}  // namespace Korvel::Probe
