#pragma once

#include "Base/Common/Platform/RemoteSupportServices.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// The workstation agent's tools as a recorder; the system installer "installs" the application.
class RecordingAgentTools : public Korvel::Common::Platform::IWorkstationAgentTools {
public:
    explicit RecordingAgentTools(std::filesystem::path root) : _root(std::move(root)) {}
    Korvel::Common::Platform::CommandResult InstallPackage(const std::filesystem::path& package) override {
        calls.push_back({"installer", "-pkg", package.string(), "-target", "/"});
        std::filesystem::create_directories(_root / "Applications" / "Kontrel Workstation.app");
        return {"installed", 0};
    }
    Korvel::Common::Platform::CommandResult RunConfigurationScript(const std::vector<std::string>& arguments) override {
        std::vector<std::string> call{"sh", ConfigurationScriptPath().string()};
        call.insert(call.end(), arguments.begin(), arguments.end());
        calls.push_back(call);
        return {"configured", 0};
    }
    Korvel::Common::Platform::CommandResult RunConfigurationTool(const std::vector<std::string>& arguments) override {
        std::vector<std::string> call{"sudo", ConfigurationToolPath().string()};
        call.insert(call.end(), arguments.begin(), arguments.end());
        calls.push_back(call);
        return {"ok", 0};
    }
    bool StartUninstall() override { return true; }
    std::optional<std::uint32_t> LocalApiListenerOwner(std::uint16_t) const override { return listenerOwner; }
    std::optional<std::uint32_t> listenerOwner = 0;
    std::filesystem::path ConfigurationToolPath() const override {
        return _root / "usr/local/bin/kontrel-configuration";
    }
    std::filesystem::path ConfigurationScriptPath() const override {
        return _root / "opt/Korvel/Kontrel/Workstation/kontrel-configuration.sh";
    }
    std::vector<std::vector<std::string>> calls;

private:
    std::filesystem::path _root;
};

}  // namespace Korvel::Testing
