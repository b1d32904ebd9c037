// The operating-system collector over the fake tools and host facts, and the domain collector over
// resolver files in the test root.

#include "Base/Common/Util/SystemWrapper.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/OperatingSystemInventory.h"
#include "Tests/InventoryCollectors/CollectorTestSupport.h"
#include "Tests/Support/FirstInventoryTools.h"

#include <gtest/gtest.h>

namespace {

using namespace Korvel::Testing;
using Korvel::Common::OperatingSystemInfo;
using Korvel::CORE::DomainInventory;
using Korvel::CORE::OperatingSystemInventory;

class OperatingSystemInventoryTest : public testing::Test {
protected:
    OperatingSystemInventoryTest() {
        LogAtLevel(7);
        AnswerNoInventoryTools(root);
    }
    static OperatingSystemInfo Collect() {
        return OperatingSystemInventory(std::make_unique<Korvel::Common::SystemWrapper>()).GetInfo();
    }

    TestRoot root;
};

TEST_F(OperatingSystemInventoryTest, TheFixtureMacsSystem) {
    auto& tools = *root.commandRunner;
    tools.Answer(OperatingSystemInventory::NAME_COMMAND, "macOS Sonoma\n");
    tools.Answer(OperatingSystemInventory::LOCALE_COMMAND, "en_US\n");
    tools.AnswerWithFixture("system_profiler -xml SPSoftwareDataType ", "tools/system_profiler/SPSoftwareDataType.xml");
    root.hostFacts->preferredLanguages = {"en-US", "fr-FR"};
    const auto info = Collect();
    EXPECT_EQ(info.name, "macOS Sonoma");
    EXPECT_EQ(info.locale, "en_US");
    EXPECT_EQ(info.version, "macOS 14.2.1 (23C71)");
    EXPECT_EQ(info.kernel, "Darwin 23.2.0");
    EXPECT_EQ(info.language, "Ingles (EE.UU),fr-FR");
    EXPECT_EQ(info.type, "Workstation");
    EXPECT_EQ(info.platformName, "Mac");
    EXPECT_EQ(info.manufacturer, "Apple Inc.");
    EXPECT_EQ(info.path, "/");
    EXPECT_EQ(info.architecture, "64-bit");
    for (const auto* empty : {&info.extra, &info.serial, &info.owner, &info.company}) EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(info.installDate);
    const auto undefined = FindLogLines(root.LogFile(), "not defined in language Map");
    ASSERT_EQ(undefined.size(), 1u);
    EXPECT_NE(undefined[0].message.find("Language fr-FR not defined in language Map"), std::string::npos);
    EXPECT_EQ(undefined[0].level, "DBG");
    EXPECT_TRUE(Logged(root, ">Version macOS 14.2.1 (23C71)"));
    EXPECT_TRUE(Logged(root, ">BuildType Darwin 23.2.0"));
}

TEST_F(OperatingSystemInventoryTest, EmptyToolsAndFactsLeaveTheirFieldsEmpty) {
    root.hostFacts->preferredLanguages = {};
    root.hostFacts->kernel.reset();
    const auto info = Collect();
    for (const auto* empty : {&info.name, &info.locale, &info.version, &info.kernel, &info.language})
        EXPECT_TRUE(empty->empty());
    EXPECT_EQ(info.type, "Workstation");
    // A software overview that is not a property list is the parser's error.
    root.commandRunner->Answer(OperatingSystemInventory::VERSION_COMMAND, "<plist><dict/></plist>");
    EXPECT_THROW(Collect(), std::logic_error);
    try {
        OperatingSystemInventory(std::unique_ptr<Korvel::Common::ISystemWrapper>());
        ADD_FAILURE() << "an empty wrapper was taken";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "System cannot be nullptr");
    }
}

TEST_F(OperatingSystemInventoryTest, ABookModelOrProductNameMakesALaptop) {
    const struct {
        const char* model;
        const char* product;
        const char* type;
    } cases[] = {
        {"      Model Name: MacBook Pro", "", "Laptop"},
        {"      Model Name: Mac mini", "    | |   \"product-name\" = <\"MacBookPro18,3\">", "Laptop"},
        {"      Model Name: iMac", "    | |   \"product-name\" = <\"iMac21,1\">", "Workstation"},
        {"", "", "Workstation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        root.commandRunner->Answer(OperatingSystemInventory::ModelCommand(), c.model);
        root.commandRunner->Answer(OperatingSystemInventory::PRODUCT_COMMAND, c.product);
        EXPECT_EQ(Collect().type, c.type);
    }
    root.commandRunner->AnswerWithFixture(OperatingSystemInventory::ModelCommand(),
                                          "tools/system_profiler/SPHardwareDataType-model-laptop.txt");
    EXPECT_TRUE(OperatingSystemInventory(std::make_unique<Korvel::Common::SystemWrapper>()).isLaptop());
}

TEST_F(OperatingSystemInventoryTest, TheInstallDateIsTheSetupFilesCreationInMilliseconds) {
    const auto instant = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
    const auto file = OperatingSystemInventory::SetupDoneFile();
    root.hostFacts->creationTimes[file] = instant + std::chrono::milliseconds(1500) + std::chrono::microseconds(900);
    const auto info = Collect();
    ASSERT_TRUE(info.installDate);
    EXPECT_EQ(info.installDate->count(), 1700000000000 + 1500);
    EXPECT_TRUE(Logged(root, ">InstallDate 1700000001500"));
}

TEST_F(OperatingSystemInventoryTest, TheLanguageMapAndThePlatformOnlyMembers) {
    const OperatingSystemInventory inventory(std::make_unique<Korvel::Common::SystemWrapper>());
    const struct {
        const char* code;
        const char* text;
    } cases[] = {{"es-419", "Espanol (Latinoamerica)"},
                 {"es-ES", "Espanol (Espana)"},
                 {"en-US", "Ingles (EE.UU)"},
                 {"en-GB", "Ingles (Reino Unido)"},
                 {"pt-BR", "Portugues (Brasil)"},
                 {"pt-PT", "Portugues (Portugal)"},
                 {"en-us", "en-us"},
                 {"zz", "zz"}};
    for (const auto& c : cases) EXPECT_EQ(inventory.GetLanguage(c.code), c.text) << c.code;
    OperatingSystemInventory other(std::make_unique<Korvel::Common::SystemWrapper>());
    OperatingSystemInfo info;
    other.FillManufacturer(info);
    EXPECT_TRUE(info == OperatingSystemInfo());
    EXPECT_EQ(other.GetArchitecture(), "");
    EXPECT_EQ(other.GetDisplayVersion(), "");
    EXPECT_EQ(FindLogLines(root.LogFile(), "Linux only").size(), 1u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Windows only").size(), 2u);
}

TEST(DomainInventoryTest, TheFirstDomainOrSearchLineOfTheResolverFile) {
    TestRoot root;
    const auto file = DomainInventory::ResolverFile();
    EXPECT_EQ(DomainInventory().GetInfo(), "") << "no file";
    const struct {
        const char* content;
        const char* domain;
    } cases[] = {
        {"nameserver 192.0.2.53\nsearch corp.example lab.example\n", "corp.example lab.example"},
        {"domain corp.example\nsearch lab.example\n", "corp.example"},
        {"domain\tx\n", "domain\tx"},
        {"search a.example\ndomain b.example\n", "a.example"},
        {"# search list managed elsewhere\nsearch c.example\n", "# list managed elsewhere"},
        {"nameserver 192.0.2.53\noptions ndots:1\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        WriteFile(file, c.content);
        EXPECT_EQ(DomainInventory().GetInfo(), c.domain) << c.content;
    }
}

}  // namespace
