#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Korvel::Testing {

/// The name of one case of INSTANTIATE_TEST_SUITE_P: its index, "_", then `text` with every run of
/// characters other than ASCII letters and digits turned into one "_" and cut at 48 characters ("empty"
/// when nothing is left). Unique, stable from run to run and a valid test name.
inline std::string TestCaseName(std::size_t index, std::string_view text) {
    std::string readable;
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain)
            readable.push_back(c);
        else if (!readable.empty() && readable.back() != '_')
            readable.push_back('_');
        if (readable.size() >= 48) break;
    }
    while (!readable.empty() && readable.back() == '_') readable.pop_back();
    return std::to_string(index) + "_" + (readable.empty() ? std::string("empty") : readable);
}

}  // namespace Korvel::Testing
