// The installed-applications collector: its parse step on system_profiler output, the publisher
// rules and the uninstall line.
#include "Base/Common/SoftwareRegister/SoftwareRegisteredSection.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/TimeFunctions.h"

#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <boost/property_tree/ptree.hpp>

#include <cstdlib>
#include <ctime>
#include <memory>

using Korvel::Common::ISection;
using Korvel::Common::Logger;
using Korvel::Common::SoftwareRegisteredInfo;
using Korvel::Common::SoftwareRegisteredSection;
using Korvel::Testing::FindLogLines;

namespace {

const std::string COMMAND = "system_profiler SPApplicationsDataType -xml";
const std::string FIXTURE = "tools/system_profiler/SPApplicationsDataType.xml";

std::string Application(const std::string& body) { return "<dict>" + body + "</dict>"; }

std::string Key(const std::string& key, const std::string& value, const std::string& kind = "string") {
    return "<key>" + key + "</key><" + kind + ">" + value + "</" + kind + ">";
}

/// A whole application with the keys the collector needs.
std::string Complete(const std::string& name) {
    return Application(Key("_name", name) + Key("lastModified", "2023-01-01T00:00:00Z", "date") +
                       Key("path", "/Applications/" + name + ".app"));
}

/// system_profiler's document with one data type holding the applications.
std::string Output(const std::string& applications, const std::string& moreDataTypes = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array><dict>"
           "<key>_dataType</key><string>SPApplicationsDataType</string><key>_items</key><array>" +
           applications + "</array></dict>" + moreDataTypes + "</array>\n</plist>\n";
}

class InstalledApplications : public ::testing::Test {
protected:
    void SetUp() override {
        Logger::GetInstance()->SetLogFileName();
        Logger::GetInstance()->SetLogLevel(std::string("5"));
    }
    void TearDown() override {
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    std::vector<Korvel::Testing::LogLine> Lines(const std::string& needle) {
        return FindLogLines(root.LogFile(), needle);
    }
    std::vector<SoftwareRegisteredInfo> Parse(const std::string& output) {
        std::vector<SoftwareRegisteredInfo> list;
        SoftwareRegisteredSection::ParseApplications(output, list);
        return list;
    }

    Korvel::Testing::TestRoot root;
};

struct Expected {
    std::string name;
    std::string version;
    std::string key;
    std::string publisher;
};

TEST_F(InstalledApplications, CollectsTheFixtureThroughTheCommandRunner) {
    root.commandRunner->AnswerWithFixture(COMMAND, FIXTURE);
    std::vector<SoftwareRegisteredInfo> list(1);
    list[0].name = "kept";
    std::unique_ptr<ISection<std::vector<SoftwareRegisteredInfo>>> section =
        std::make_unique<SoftwareRegisteredSection>();
    section->GetInfo(list);
    EXPECT_EQ(root.commandRunner->Calls(), std::vector<std::string>{COMMAND});

    const std::vector<Expected> expected = {
        {"safari", "16.5", "Mac-/Applications/Safari.app--16.5", "Apple Inc."},
        {"foo tool", "2.1.0", "Mac-/Applications/Foo Tool.app--2.1.0", "Foo Corp"},
        {"xcode", "14.3", "Mac-/Applications/Xcode.app--14.3", "Apple Inc."},
        {"apple widgets", "1.0", "Mac-/Applications/APPLE Widgets.app--1.0", "APPLE Widgets Signing"},
        {"team only", "3", "Mac-/Applications/Team Only.app--3", "Developer ID Certification Authority"},
        {"dev build", "0.9", "Mac-/Users/dev/Applications/Dev Build.app--0.9", "Mac Developer: Jane Roe (QWERTY1234)"},
        {"sketchy", "5.2", "Mac-/Applications/Sketchy.app--5.2", "Jane Roe"},
        {"dash labs reader", "2023.1", "Mac-/Applications/Dash Reader.app--2023.1", "Dash Labs"},
        {"two lines hinted", "1.1", "Mac-/Applications/Two Lines Hinted.app--1.1", "First Inc"},
        {"two lines plain", "1.2", "Mac-/Applications/Two Lines Plain.app--1.2", "Beta Group"},
        // The same two copyrights with real line breaks in the tool's output.
        {"two lines hinted raw", "1.3", "Mac-/Applications/Two Lines Hinted Raw.app--1.3", "First Inc"},
        {"two lines plain raw", "1.4", "Mac-/Applications/Two Lines Plain Raw.app--1.4", "Beta Group"},
        {"odd path", "1", "Mac-/Applications/Odd \"Name\" $HOME `id` back\\slash.app--1", "Odd Software GmbH"},
        {"\xC3\x9C"
         "ber tool",
         "",
         "Mac-/Applications/\xC3\x9C"
         "ber Tool.app--",
         ""},
        {"unresolved app", "7", "Mac-/Library/Unresolved App.app--7", ""},
    };
    ASSERT_EQ(list.size(), expected.size() + 1);
    EXPECT_EQ(list[0].name, "kept");
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const SoftwareRegisteredInfo& record = list[i + 1];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(record.name, expected[i].name);
        EXPECT_EQ(record.version, expected[i].version);
        EXPECT_EQ(record.softwareKey, expected[i].key);
        EXPECT_EQ(record.sourcePath, expected[i].key.substr(4, expected[i].key.rfind("--") - 4));
        EXPECT_EQ(record.manufacturer, expected[i].publisher);
        EXPECT_EQ(record.company, expected[i].publisher);
        EXPECT_FALSE(record.patch);
        EXPECT_EQ(record.size, 0);
        EXPECT_EQ(record.installPath, "");
    }
    EXPECT_EQ(list[1].date, std::chrono::system_clock::from_time_t(1686832496));
    EXPECT_EQ(list[2].date, std::chrono::system_clock::from_time_t(1641092645));
    EXPECT_EQ(list[13].uninstallString, R"(sudo rm -rf "/Applications/Odd \"Name\" \$HOME \`id\` back\\slash.app")");
    EXPECT_EQ(list[1].uninstallString, R"(sudo rm -rf "/Applications/Safari.app")");

    for (const char* name : {"\xC3\x9C"
                             "ber tool",
                             "unresolved app"}) {
        const auto lines = Lines(std::string("Could not resolve manufacturer for ") + name);
        ASSERT_EQ(lines.size(), 1u) << name;
        EXPECT_EQ(lines[0].level, "DBG");
    }
    EXPECT_EQ(Lines("Could not resolve manufacturer").size(), 2u);
    EXPECT_TRUE(Lines("Unable to read").empty());
}

TEST_F(InstalledApplications, LastModifiedIsReadAsUtc) {
    setenv("TZ", "EST5EDT", 1);
    tzset();
    const auto list = Parse(Output(
        Application(Key("_name", "A") + Key("lastModified", "2023-06-15T12:34:56Z", "date") + Key("path", "/A.app"))));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].date, std::chrono::system_clock::from_time_t(1686832496));
    // The local reading would be four hours off in this zone.
    EXPECT_NE(StringToTimePoint("2023-06-15T12:34:56Z", "%Y-%m-%dT%H:%M:%SZ"), list[0].date);
}

TEST_F(InstalledApplications, OutputThatEndsTheCollection) {
    struct Case {
        std::string name;
        std::string output;
        std::size_t kept;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"no tool on this host: empty output", "", 0, "Unable to read the installed applications"},
        {"not XML", "system_profiler: command not found", 0, "Unable to read the installed applications"},
        {"top element is not an array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>", 0,
         "XML does not contain main tags"},
        {"application without lastModified",
         Output(Complete("One") + Application(Key("_name", "Two") + Key("path", "/Two.app")) + Complete("Three")), 1,
         "lastModified"},
        {"application without path",
         Output(Complete("One") + Complete("Two") +
                Application(Key("_name", "Three") + Key("lastModified", "2023-01-01T00:00:00Z", "date")) +
                Complete("Four")),
         2, "path"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& entry = cases[i];
        SCOPED_TRACE(entry.name);
        root.commandRunner->Answer(COMMAND, entry.output);
        std::vector<SoftwareRegisteredInfo> list;
        SoftwareRegisteredSection().GetInfo(list);
        EXPECT_EQ(list.size(), entry.kept);
        // One error line per collection.
        const auto errors = Lines("Unable to read the installed applications");
        ASSERT_EQ(errors.size(), i + 1);
        EXPECT_EQ(errors.back().level, "ERR");
        EXPECT_NE(errors.back().message.find(entry.error), std::string::npos) << errors.back().message;
    }
}

TEST_F(InstalledApplications, SkipsQuietly) {
    const auto list = Parse(Output(Application(Key("version", "1") + Key("path", "/NoName.app")) + Complete("Named"),
                                   "<dict><key>_dataType</key><string>SPOther</string></dict>"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "named");
    EXPECT_TRUE(Parse("<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>").empty());
    EXPECT_TRUE(Lines("Unable to read").empty());
    // Two applications of one path and version share a key; another version is another record.
    const auto twice = Parse(Output(Complete("Same") + Complete("Same")));
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_TRUE(twice[0].HasSameKey(twice[1]));
}

TEST(SoftwarePublisher, FromSigner) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Developer ID Application: Foo Corp (AB12CD34EF)", "Foo Corp"},
        {"  Developer ID Application:   Foo Corp   ", "Foo Corp"},
        {"Developer ID Application: (AB12CD34EF)", ""},
        {"Developer ID Application: Foo (Europe) Ltd (AB12)", "Foo"},
        {"developer id application: Foo Corp (AB12CD34EF)", "developer id application: Foo Corp (AB12CD34EF)"},
        {"Apple Mac OS Application Signing", "Apple Inc."},
        {"Software Signing", "Apple Inc."},
        {"Software Signing Plus", "Software Signing Plus"},
        {"APPLE Widgets", "APPLE Widgets"},
        {"Mac Developer: Jane Roe (QWERTY1234)", "Mac Developer: Jane Roe (QWERTY1234)"},
        {"", ""},
    };
    for (const auto& [signer, publisher] : cases)
        EXPECT_EQ(SoftwareRegisteredSection::ExtractPublisherFromSigner(signer), publisher) << signer;
    EXPECT_TRUE(Korvel::Common::IsKnownAppleSigner("Signed by Apple"));
    EXPECT_FALSE(Korvel::Common::IsKnownAppleSigner("apple"));
}

TEST(SoftwarePublisher, FromSignerChain) {
    boost::property_tree::ptree application;
    EXPECT_EQ(SoftwareRegisteredSection::ResolvePublisherFromSignedBy(application), "");
    auto& chain = application.add_child("signed_by", {});
    for (const char* signer : {"Developer ID Application: (TEAM)", "  ", "Intermediate CA", "Root"})
        chain.push_back({"", boost::property_tree::ptree(signer)});
    EXPECT_EQ(SoftwareRegisteredSection::ResolvePublisherFromSignedBy(application), "Intermediate CA");
}

TEST(SoftwarePublisher, FromInfo) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Created by Jane Roe ", "Jane Roe"},
        {"  Created by  Jane", "Jane"},
        {"created by Jane", ""},
        {"Copyright 2020 Foo Corp. All rights reserved.", "Foo Corp"},
        {"Copyright \xC2\xA9 2010\xE2\x80\x93"
         "2023 Dash Labs. All rights reserved.",
         "Dash Labs"},
        {"Copyright \xC2\xA9 2010\xE2\x80\x94"
         "23 Em Dash Ltd",
         "Em Dash Ltd"},
        {"(c) 1999 - 2004, Old Software Systems, Copyright 2005 New Owner", "Old Software Systems"},
        {"Copyright Acme Widgets 2019-2021. All Right Reserved", "Acme Widgets"},
        {"Version 1.2 by somebody", ""},
        {"\xC2\xA9 2001 First Inc.\n\xC2\xA9 2015 Second Group", "First Inc"},
        {"Copyright 2001 Alpha Group\r\n\r\nCopyright 2015 Beta Group", "Beta Group"},
        {"Copyright 2001 Alpha Inc\nCopyright 2010 Beta Corp.\nCopyright 2015 Gamma", "Beta Corp"},
        {"Copyright 2023 Zinc", "Zinc"},
        {"", ""},
        {" \n\t ", ""},
    };
    for (const auto& [info, publisher] : cases)
        EXPECT_EQ(SoftwareRegisteredSection::ResolvePublisherFromInfo(info), publisher) << info;
}

TEST(SoftwarePublisher, SuffixHints) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Foo Inc", true},         {"Foo INC.", true},   {"Zinc", true}, {"Foo gmbh", true},   {"Team", true},
        {"Foo Corporation", true}, {"Foo Group", false}, {"", false},    {"Labs Ltd ", false}, {"PLC", true}};
    for (const auto& [company, hint] : cases)
        EXPECT_EQ(SoftwareRegisteredSection::HasCompanySuffixHint(company), hint) << company;
    EXPECT_EQ(SoftwareRegisteredSection::NormalizeDashes("a\xE2\x80\x93"
                                                         "b\xE2\x80\x94"
                                                         "c-d"),
              "a-b-c-d");
}

TEST(SoftwarePublisher, LongInfoTextsGiveAResult) {
    // One line of 64 KiB that keeps the lazy company run going to its end.
    const std::string longLine = "Copyright 2020 " + std::string(65536, 'a');
    EXPECT_EQ(SoftwareRegisteredSection::ResolvePublisherFromInfo(longLine), std::string(65536, 'a'));
    const std::string noEnding = "Copyright 2020 A" + std::string(65536, 'b') + ".x";
    EXPECT_NO_THROW(SoftwareRegisteredSection::ResolvePublisherFromInfo(noEnding));
    std::string manyLines;
    for (int i = 0; i < 20000; ++i) manyLines += "Copyright 2001 Company " + std::to_string(i) + "\n";
    EXPECT_EQ(SoftwareRegisteredSection::ResolvePublisherFromInfo(manyLines), "Company 19999");
}

TEST(SoftwareUninstall, QuotesThePathForTheShell) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/Applications/Plain.app", R"(sudo rm -rf "/Applications/Plain.app")"},
        {"/A \"B\".app", R"(sudo rm -rf "/A \"B\".app")"},
        {"/$(reboot)/`id`", R"(sudo rm -rf "/\$(reboot)/\`id\`")"},
        {"/back\\slash\\", R"(sudo rm -rf "/back\\slash\\")"},
        {"/line\nfeed 'single'", "sudo rm -rf \"/line\nfeed 'single'\""},
        {"", R"(sudo rm -rf "")"},
    };
    for (const auto& [path, line] : cases) EXPECT_EQ(SoftwareRegisteredSection::UninstallCommand(path), line) << path;
}

}  // namespace
