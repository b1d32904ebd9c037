// Probe verbs of the outbox chain.
#include "Base/Common/Outbox/AgentEncryptFile.h"
#include "Base/Common/Outbox/OutboxChain.h"
#include "Tests/Tools/ProbeVerbs.h"

#include <iostream>

namespace Korvel::Probe {

namespace {

// outbox DOCUMENT [--incremental]: zips the document, encrypts the archive over the document and
// moves it into the out folder, as a module hands a document to the server.
int Outbox(const Arguments& arguments) {
    if (arguments.empty() || arguments.size() > 2 || (arguments.size() == 2 && arguments[1] != "--incremental"))
        return UsageError("outbox DOCUMENT [--incremental]");
    const std::filesystem::path document = arguments[0];
    const std::filesystem::path archive = document.string() + ".zip";
    if (!CompressFile(document, archive) || !AgentEncryptFile(archive, document)) return 1;
    std::filesystem::remove(archive);
    if (!MoveToOutbox(std::filesystem::path(document), arguments.size() == 2)) return 1;
    return 0;
}

}  // namespace

void RegisterOutboxVerbs(VerbTable& verbs) { verbs["outbox"] = Outbox; }

}  // namespace Korvel::Probe
