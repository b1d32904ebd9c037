#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Korvel::Probe {

using Arguments = std::vector<std::string>;
/// One probe verb: takes its arguments, prints its result, returns the exit status.
using Verb = std::function<int(const Arguments&)>;
using VerbTable = std::map<std::string, Verb>;

/// Prints a usage line to standard error and returns 2.
int UsageError(const std::string& usage);

/// Each area registers its verbs here; main calls every function below.
void RegisterFoundationVerbs(VerbTable& verbs);
void RegisterOutboxVerbs(VerbTable& verbs);
void RegisterSchemaVerbs(VerbTable& verbs);
void RegisterSecurityVerbs(VerbTable& verbs);
void RegisterJsonVerbs(VerbTable& verbs);
void RegisterEntitiesVerbs(VerbTable& verbs);
void RegisterConfigVerbs(VerbTable& verbs);
void RegisterDataAccessVerbs(VerbTable& verbs);
void RegisterCommandVerbs(VerbTable& verbs);
void RegisterConverterVerbs(VerbTable& verbs);
void RegisterSignalVerbs(VerbTable& verbs);
void RegisterInventoryVerbs(VerbTable& verbs);
void RegisterNetworkVerbs(VerbTable& verbs);
void RegisterServerLinkVerbs(VerbTable& verbs);
void RegisterIdentityVerbs(VerbTable& verbs);
void RegisterClientManagerVerbs(VerbTable& verbs);
void RegisterHubVerbs(VerbTable& verbs);

}  // namespace Korvel::Probe
