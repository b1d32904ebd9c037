#pragma once

#include "Tests/Support/PeerProcess.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// The workstation agent's local API as the stand-in Tests/Peers/workstation_api.py plays it, on a
/// free loopback port: `script` maps a command code (or "*") to the answers given in turn, e.g.
/// {"Unknown": [{"status": 503, "body": "starting"}, {"status": 404, "body": "COMMAND_NOT_FOUND"}]}.
/// Ended by its pid when the object goes away.
class WorkstationApi {
public:
    WorkstationApi(const std::filesystem::path& folder, const nlohmann::json& script)
        : _log(folder / "workstation-api.jsonl") {
        std::filesystem::create_directories(folder);
        const auto scriptFile = folder / "workstation-api.json";
        std::ofstream(scriptFile) << script.dump();
        _process = std::make_unique<PeerProcess>(
            std::vector<std::string>{"/usr/bin/python3", KORVEL_WORKSTATION_API_SCRIPT, "--port", "0", "--log",
                                     _log.string(), "--script", scriptFile.string(), "--lifetime", "600"});
    }

    unsigned short Port() const { return _process->Port(); }
    /// The request bodies received so far, oldest first.
    std::vector<nlohmann::json> Bodies() const {
        std::vector<nlohmann::json> bodies;
        for (const auto& request : ReadJsonLines(_log)) bodies.push_back(request.value("body", nlohmann::json()));
        return bodies;
    }
    /// How many commands with that code arrived.
    std::size_t Count(const std::string& commandCode) const {
        std::size_t count = 0;
        for (const auto& body : Bodies())
            if (body.is_object() && body.value("commandCode", "") == commandCode) ++count;
        return count;
    }

private:
    std::filesystem::path _log;
    std::unique_ptr<PeerProcess> _process;
};

}  // namespace Korvel::Testing
