// Probe verbs of the server records.
#include "Base/Common/Entities/ProcessMessageRequest.h"
#include "Base/Common/Entities/PropertyTreeJson.h"
#include "Base/Common/Util/StringConverter.h"
#include "Tests/Tools/ProbeVerbs.h"

#include <boost/property_tree/ptree.hpp>

#include <iostream>

namespace Korvel::Probe {

namespace {

// process-message ACTION APPLICATION MESSAGE [GUID]: the request tree as compact JSON.
int ProcessMessage(const Arguments& arguments) {
    using Korvel::Common::Conversions::StringConverter;
    if (arguments.size() != 3 && arguments.size() != 4)
        return UsageError("process-message ACTION APPLICATION MESSAGE [GUID]");
    const auto action = StringConverter::ParseInteger<std::uint32_t>(arguments[0]);
    const auto application = StringConverter::ParseInteger<std::uint32_t>(arguments[1]);
    if (!action || !application) return UsageError("process-message ACTION APPLICATION MESSAGE [GUID]");
    Korvel::Common::ProcessMessageRequest request;
    request.actionCode = *action;
    request.applicationCode = *application;
    request.message = wxString::FromUTF8(arguments[2]);
    if (arguments.size() == 4) request.guid = arguments[3];
    std::cout << Korvel::Common::CompactJson(request) << '\n';
    return 0;
}

}  // namespace

void RegisterEntitiesVerbs(VerbTable& verbs) { verbs["process-message"] = ProcessMessage; }

}  // namespace Korvel::Probe
