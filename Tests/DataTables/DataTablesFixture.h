#pragma once

#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// A test on the agent database file in the test root, opened through the unit of work's pool,
/// with the sqlite3 command-line tool as the outside reader and writer.
class DataTablesTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path DataBaseFile() const { return root.ServiceDir("data") / "Agent.9.25.1.0.sqlite3"; }
    /// Runs statements with the sqlite3 tool on the file; its output without the last line feed.
    /// A failing run fails the test.
    std::string Sql(const std::string& statements) const;
    /// The messages logged so far at `level` ("INF", ...), each as "Function: message" without padding.
    std::vector<std::string> Logged(const std::string& level) const;

    TestRoot root;
};

}  // namespace Korvel::Testing
