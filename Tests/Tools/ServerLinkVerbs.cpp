// Probe verbs of the service's server link: the configuration encryptor, the configuration manager
// over the probe's own folder, and one exchange of the REST client with a communication node.
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/SQLiteNames.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/Paths.h"
#include "CORE/Business/ConfigurationEncryptor.h"
#include "CORE/Business/ConfigurationManager.h"
#include "CORE/CommunicationSystem/Client/HTTP/CommunicationNodeRestClient.h"
#include "CORE/DataAccess/DataBase.h"
#include "Tests/Tools/ProbeVerbs.h"

#include <fstream>
#include <iostream>
#include <iterator>

namespace Korvel::Probe {

namespace {

std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// config-encryptor encrypt|decrypt SOURCE TARGET: the stored form of "agent.config" and back.
int ConfigEncryptor(const Arguments& arguments) {
    if (arguments.size() != 3 || (arguments[0] != "encrypt" && arguments[0] != "decrypt"))
        return UsageError("config-encryptor encrypt|decrypt SOURCE TARGET");
    const CORE::ConfigurationEncryptor encryptor;
    if (arguments[0] == "encrypt") return encryptor.Encrypt(ReadAll(arguments[1]), arguments[2]) ? 0 : 1;
    const auto bytes = ReadAll(arguments[1]);
    const auto text = encryptor.Decrypt(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    if (text.empty()) return 1;
    std::ofstream(arguments[2], std::ios::binary) << text;
    return 0;
}

// config-manager [PROFILE]: the manager over the service database and the probe's folder, an
// optional Update with the profile file's text, then the stored configuration.
int ConfigManager(const Arguments& arguments) {
    if (arguments.size() > 1) return UsageError("config-manager [PROFILE_JSON_FILE]");
    const auto path = Common::Paths(Common::Paths::Data).AppData() / Common::SQLiteNames::SQLITE_CURRENT_DATABASE_NAME;
    Common::V2::DataBase::OpenDataBase(path.string());
    auto database = std::make_shared<CORE::DataBase>(path.string());
    if (!database->Open()) return 1;
    int status = 0;
    try {
        CORE::ConfigurationManager manager(database, std::nullopt);
        if (!arguments.empty() && !manager.Update(ReadAll(arguments[0]))) status = 1;
        std::cout << manager.GetRaw() << '\n';
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        status = 1;
    }
    database->Close();
    Common::V2::DataBase::Close();
    return status;
}

// rest register URL | rest upload URL FILE | rest head URL TYPE ID: one exchange with a node.
int Rest(const Arguments& arguments) {
    const std::string usage = "rest register URL | rest upload URL FILE | rest head URL TYPE ID";
    if (arguments.size() < 2) return UsageError(usage);
    const auto& verb = arguments[0];
    CORE::CommunicationNodeRestClient client(arguments[1], "");
    if (!client.OpenConnection()) return 1;
    if (verb == "register" && arguments.size() == 2) {
        CORE::RegisterRequest request;
        request.hwHash = "probe";
        request.agentVersion = GetAgentVersion();
        request.usedIp = client.GetCurrentSocketIP();
        const auto answer = client.Register(request);
        if (!answer) return 1;
        std::cout << *answer << '\n';
        return 0;
    }
    if (verb == "upload" && arguments.size() == 3) {
        bool remove = false;
        const bool accepted = client.UploadFile(arguments[2], remove);
        std::cout << (accepted ? "accepted" : remove ? "remove" : "refused") << '\n';
        return accepted ? 0 : 1;
    }
    if (verb == "head" && arguments.size() == 4) {
        Common::FileInformationRequestInfo request;
        request.type = std::stoi(arguments[2]);
        request.id = std::stoll(arguments[3]);
        const auto info = client.GetFileInformation(request);
        if (!info) return 1;
        std::cout << "available=" << info->available << " notFound=" << info->notFound << " name=" << info->name
                  << " length=" << info->length
                  << " modified=" << (info->lastModified.IsValid() ? info->lastModified.GetTicks() : 0) << '\n';
        return 0;
    }
    return UsageError(usage);
}

}  // namespace

void RegisterServerLinkVerbs(VerbTable& verbs) {
    verbs["config-encryptor"] = ConfigEncryptor;
    verbs["config-manager"] = ConfigManager;
    verbs["rest"] = Rest;
}

}  // namespace Korvel::Probe
