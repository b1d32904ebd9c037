#pragma once

#include "Base/Common/Platform/Host/HostCommandRunner.h"
#include "Base/Common/Security/Base64.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/OpensslDecrypt.h"
#include "Tests/Support/TestRoot.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// The property tree of a JSON text.
inline boost::property_tree::ptree Json(const std::string& text) {
    std::istringstream input(text);
    boost::property_tree::ptree tree;
    boost::property_tree::read_json(input, tree);
    return tree;
}

/// The compact JSON form of `text` as jq prints it (`jq -c <filter>`), without the final line feed.
inline std::string Jq(const std::filesystem::path& folder, const std::string& text, const std::string& filter = ".") {
    const auto file = folder / "jq-input.json";
    WriteFile(file, text);
    Korvel::Common::Platform::Host::HostCommandRunner runner;
    auto result = runner.Run({"jq", {"-c", filter, file.string()}}, std::chrono::seconds(30));
    EXPECT_EQ(result.status, 0) << text;
    if (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
    return result.output;
}

/// A password as the server sends it: enciphered by the openssl command line with the key and IV of
/// the installed cipher material, then Base64.
inline std::string EncipherWithOpenssl(const std::filesystem::path& folder, const std::string& password) {
    const auto plain = folder / "password.txt";
    const auto enciphered = folder / "password.bin";
    WriteFile(plain, password);
    EXPECT_EQ(EncryptWithOpenssl(plain, enciphered), 0);
    const std::string bytes = ReadFile(enciphered);
    std::filesystem::remove(plain);
    std::filesystem::remove(enciphered);
    return ::Base64Encode(bytes);
}

/// The messages of the log lines holding `needle`, their detail suffix (" in <file>@<line>") cut.
inline std::vector<std::string> Messages(const TestRoot& root, const std::string& needle) {
    std::vector<std::string> messages;
    for (const auto& line : FindLogLines(root.LogFile(), needle)) {
        const auto detail = line.message.rfind(" in ");
        std::string message = detail == std::string::npos ? line.message : line.message.substr(0, detail);
        while (!message.empty() && message.back() == ' ') message.pop_back();
        messages.push_back(message);
    }
    return messages;
}

/// The test root stands for "/", which every account may cross (0755); a run as another user then
/// meets the folder modes the product makes below it, and only those.
inline void CrossableLikeTheSystemRoot(const TestRoot& root) {
    std::filesystem::permissions(root.Root(),
                                 std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                     std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::replace);
}

/// The whole log text of the test root.
inline std::string LogText(const TestRoot& root) {
    std::string text;
    for (const auto& line : ReadLogLines(root.LogFile())) text += line + "\n";
    return text;
}

}  // namespace Korvel::Testing
