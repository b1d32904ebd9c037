#pragma once

// A fixture Mac for whole inventory runs: the agent database, the identification mock with one
// first inventory and an SMBIOS table, the collectors' tools, a registry with video cards, and
// helpers that open what the run left in the agent folders.

#include "Base/Common/DataAccess/JSON.h"
#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Base/Common/Platform/Host/HostCommandRunner.h"
#include "Tests/Support/AppleSmBiosService.h"
#include "Tests/Support/FirstInventoryTools.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/OpensslDecrypt.h"
#include "Tests/Tabulo/TabuloTesting.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace Korvel::Testing {

/// The first inventory of the fixture Mac, with an operating system of type `type`.
inline Korvel::Common::FirstInventoryInfo FixtureFirstInventory(const std::string& type) {
    Korvel::Common::FirstInventoryInfo first;
    first.operatingSystem.name = "macOS";
    first.operatingSystem.type = wxString::FromUTF8(type);
    first.operatingSystem.version = "14.4";
    first.memory.physicalMemorySize = 17179869184;
    first.memory.devices.emplace_back();
    first.memory.devices.back().bank = "BANK 0";
    first.memory.devices.back().size = 17179869184;
    first.setup.system.manufacturer = "Apple Inc.";
    first.setup.portConnectors.emplace_back();
    first.setup.portConnectors.back().erd = "USB-C 1";
    first.networkAdapters.emplace_back();
    first.networkAdapters.back().name = "en0";
    first.disks.emplace_back();
    first.disks.back().pnpDeviceId = "disk0";
    first.processors.emplace_back();
    first.processors.back().model = "Example M2";
    return first;
}

/// The SMBIOS table of the fixture Mac: firmware and one slot.
inline SmbiosBuilder FixtureSmbios() {
    SmbiosBuilder builder(2, 7);
    builder.Add(0, 0x0000, {1, 2, 0x00, 0xe0, 3, 0x0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0xff, 0xff},
                {"Apple Inc.", "2069.0.0.0.0", "03/15/2019"});
    builder.Add(9, 0x0902, {1, 0xa6, 0x08, 3, 0x04, 0x01, 0x00, 0x00, 0x00}, {"PCIe Slot 1"});
    return builder;
}

class TabuloInventoryFixture : public TabuloFixture {
protected:
    static constexpr const char* GUID = "3f1c2b7a-guid-of-the-agent";

    explicit TabuloInventoryFixture(const std::string& host = "Studio-7") {
        LogAtLevel(7);
        ServeAppleSmBios(root, FixtureSmbios());
        smbios = std::make_shared<Korvel::Common::SmBios>();
        root.registry->Load(FixturePath("ioreg/video_accelerators.json"));
        AnswerFixtureMacTools(root, host);
        using testing::Return;
        ON_CALL(*identification, GetFirstInventory()).WillByDefault(Return(FixtureFirstInventory("LAPTOP")));
        ON_CALL(*identification, GetSmBios()).WillByDefault(Return(std::weak_ptr<Korvel::Common::SmBios>(smbios)));
        ON_CALL(*identification, GetGuid()).WillByDefault(Return(GUID));
    }

    std::filesystem::path Temp(const std::string& name) const { return root.ServiceDir("temp") / name; }
    std::filesystem::path Data(const std::string& name) const { return root.ServiceDir("data") / name; }
    std::filesystem::path Out() const { return root.ServiceDir("out"); }

    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::string Tool(const std::string& program, const std::vector<std::string>& arguments) {
        Korvel::Common::Platform::Host::HostCommandRunner runner;
        return runner.Run({program, arguments, std::nullopt, std::nullopt}, std::chrono::seconds(30)).output;
    }
    /// The files below the out folder, relative to it.
    std::set<std::string> OutFiles() const {
        std::set<std::string> files;
        if (!std::filesystem::exists(Out())) return files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Out()))
            if (entry.is_regular_file()) files.insert(std::filesystem::relative(entry.path(), Out()).string());
        return files;
    }
    /// The archive inside an encrypted outbox file (decrypted with openssl) and its one entry's text.
    std::pair<std::string, std::string> Opened(const std::filesystem::path& encrypted, const std::string& entry) {
        const auto archive = root.Root() / "opened.zip";
        std::string messages;
        EXPECT_EQ(DecryptWithOpenssl(encrypted, archive, &messages), 0) << messages;
        EXPECT_EQ(Tool("unzip", {"-Z1", archive.string()}), entry + "\n");
        return {Read(archive), Tool("unzip", {"-p", archive.string(), entry})};
    }

    std::shared_ptr<Korvel::Common::SmBios> smbios;
};

}  // namespace Korvel::Testing
