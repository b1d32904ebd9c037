#include "Tests/Support/Fixtures.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Korvel::Testing {

std::filesystem::path FixturePath(const std::string& relative) {
    return std::filesystem::path(KORVEL_FIXTURES_DIR) / relative;
}

std::string ReadFixture(const std::string& relative) { return ReadFile(FixturePath(relative)); }

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const std::filesystem::path& file, const std::string& content) {
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + file.string());
    out << content;
}

}  // namespace Korvel::Testing
