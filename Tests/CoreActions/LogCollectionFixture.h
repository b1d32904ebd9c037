#pragma once

#include "CORE/Actions/Service/ServiceActions.h"
#include "Tests/CoreActions/CoreActionsTesting.h"
#include "Tests/CoreActions/GroupFactories.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/OpensslDecrypt.h"
#include "Tests/Support/PeerProcess.h"

#include <gtest/gtest.h>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// Every path below `folder`, relative to it, links included.
inline std::set<std::string> FolderTree(const std::filesystem::path& folder) {
    std::set<std::string> paths;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        paths.insert(std::filesystem::relative(entry->path(), folder).generic_string());
    return paths;
}

class LogCollectionTest : public CoreActionsFixture {
protected:
    void SetUp() override {
        Build(OneGroup(service, [](auto dependencies, auto& map, auto facade, auto& mapper, auto manager) {
            return std::make_unique<CORE::ServiceActions>(dependencies, facade, map, mapper, manager);
        }));
    }

    /// Runs a collection through the core module; absent texts leave the parameter out.
    void Collect(unsigned code, std::optional<std::string> requestId, std::optional<std::string> kind) {
        Common::ActionParameters parameters;
        parameters.Set<std::uint32_t>(Common::COMMON_PARAMETER_REQUEST_ID, 42);
        if (requestId)
            parameters.Set(CORE::ServiceActions::PARAMETER_REQUEST_ID, wxString::FromUTF8(requestId->c_str()));
        if (kind) parameters.Set(CORE::ServiceActions::PARAMETER_COLLECTION_KIND, wxString::FromUTF8(kind->c_str()));
        Run(code, parameters);
    }
    /// The log-upload results sent so far, as "status:response".
    std::vector<std::string> Results(const std::string& requestId = "") const {
        std::vector<std::string> results;
        const auto queued = communication->Queued();
        for (std::size_t i = seenQueued; i < queued.size(); ++i) {
            const auto& request = queued[i];
            if (request.actionCode != 4) continue;
            std::istringstream text(request.message.utf8_string());
            boost::property_tree::ptree tree;
            boost::property_tree::read_json(text, tree);
            EXPECT_EQ(tree.get<std::string>("taskid"), "42");
            EXPECT_EQ(tree.get<std::string>("requestid"), requestId);
            results.push_back(tree.get<std::string>("status") + ":" + tree.get<std::string>("response"));
        }
        return results;
    }
    /// The regular files directly in `folder` (none when it is missing).
    static std::vector<std::string> FileNames(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        std::error_code error;
        for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error))
            if (entry->is_regular_file()) names.push_back(entry->path().filename());
        return names;
    }
    std::vector<std::string> OutFiles() const { return FileNames(root.ServiceDir("out")); }
    /// The work files a collection may leave in the temp folder.
    std::vector<std::string> TempFiles() const { return FileNames(root.ServiceDir("temp")); }
    /// The one outbox file, decrypted with openssl into a zip archive.
    std::filesystem::path DecryptedOutboxArchive() {
        const auto files = OutFiles();
        EXPECT_EQ(files.size(), 1u);
        if (files.empty()) return {};
        const auto archive = root.Root() / "collected.zip";
        std::string output;
        EXPECT_EQ(DecryptWithOpenssl(root.ServiceDir("out") / files[0], archive, &output), 0) << output;
        return archive;
    }
    /// The entry names of the outbox archive, sorted.
    std::set<std::string> ArchiveEntries() {
        std::string listing;
        EXPECT_EQ(RunProgram({"/usr/bin/unzip", "-Z1", DecryptedOutboxArchive().string()}, &listing), 0) << listing;
        std::set<std::string> names;
        std::istringstream lines(listing);
        for (std::string line; std::getline(lines, line);) names.insert(line);
        return names;
    }
    std::string ArchiveText() {
        std::string text;
        EXPECT_EQ(RunProgram({"/usr/bin/unzip", "-p", DecryptedOutboxArchive().string()}, &text), 0);
        return text;
    }
    /// Empties the outbox; Results() then shows only what follows.
    void ClearOutbox() {
        std::filesystem::remove_all(root.ServiceDir("out"));
        seenQueued = communication->Queued().size();
    }
    std::vector<std::string> LevelsOf(const std::string& needle) const {
        std::vector<std::string> levels;
        for (const auto& line : FindLogLines(root.LogFile(), needle)) levels.push_back(line.level);
        return levels;
    }
    std::filesystem::path Workstation() const { return root.Root() / "opt/Korvel/Kontrel/Workstation"; }
    std::filesystem::path Diagnosis() const { return root.ServiceDir("temp") / "Diagnosis"; }

    CORE::ServiceActions* service = nullptr;
    std::size_t seenQueued = 0;
};

}  // namespace Korvel::Testing
