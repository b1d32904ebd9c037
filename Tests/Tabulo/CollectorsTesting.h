#pragma once

// Shared pieces of the collector tests: a test root with the logger at its most detailed level,
// the log lines of a run, and wide-text comparison helpers.

#include "Base/Common/DataAccess/JSON.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/ScopedEnvironment.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// A test root whose log takes every level.
class CollectorTest : public testing::Test {
protected:
    CollectorTest() { LogAtLevel(7); }

    /// The levels ("ERR", "WRN", ...) of the log lines that contain `needle`, in order.
    std::vector<std::string> Levels(const std::string& needle) const {
        std::vector<std::string> levels;
        for (const auto& line : FindLogLines(root.LogFile(), needle)) levels.push_back(line.level);
        return levels;
    }
    /// The compact JSON text of a record.
    template <typename Record>
    static std::string Json(const Record& record) {
        return static_cast<json::JSON>(record).strUgly();
    }

    TestRoot root;
};

/// The UTF-8 form of a wide text (for readable comparisons).
inline std::string U8(const wxString& text) { return text.utf8_string(); }

}  // namespace Korvel::Testing
