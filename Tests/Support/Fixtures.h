#pragma once

#include <filesystem>
#include <string>

namespace Korvel::Testing {

/// Path of a file under Tests/Fixtures.
std::filesystem::path FixturePath(const std::string& relative);
/// Whole content of a fixture file; throws when it cannot be read.
std::string ReadFixture(const std::string& relative);
/// Whole content of any file; throws when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);
/// Writes (replaces) a file, creating its folder.
void WriteFile(const std::filesystem::path& file, const std::string& content);

}  // namespace Korvel::Testing
