#pragma once

#include "Base/Common/Platform/ICommandRunner.h"

#include <map>
#include <string>

/// A command runner for the harnesses: each shell command line prints its scripted output, any
/// other command the fallback; every run ends with status 0 and starts no process.
class ScriptedCommands : public Korvel::Common::Platform::ICommandRunner {
public:
    std::map<std::string, std::string> outputs;
    std::string fallback;

    Korvel::Common::Platform::CommandResult RunShell(const std::string& commandLine,
                                                     std::chrono::milliseconds) override {
        return Answer(commandLine);
    }
    Korvel::Common::Platform::CommandResult RunShellAs(const std::string& commandLine,
                                                       const Korvel::Common::Platform::UserEntry&,
                                                       std::chrono::milliseconds) override {
        return Answer(commandLine);
    }
    Korvel::Common::Platform::CommandResult Run(const Korvel::Common::Platform::CommandLine&,
                                                std::chrono::milliseconds) override {
        return Answer({});
    }
    std::optional<std::uint64_t> Start(const Korvel::Common::Platform::CommandLine&) override { return std::nullopt; }

private:
    Korvel::Common::Platform::CommandResult Answer(const std::string& commandLine) const {
        Korvel::Common::Platform::CommandResult result;
        const auto found = outputs.find(commandLine);
        result.output = found != outputs.end() ? found->second : fallback;
        result.status = 0;
        result.waitStatus = 0;
        return result;
    }
};
