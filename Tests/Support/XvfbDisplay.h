#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace Korvel::Testing {

/// An Xvfb of the test's own on a free display number (Xvfb picks it and reports it), without a TCP
/// listener; DISPLAY names it while the object lives. Ended by its pid when the object goes. The
/// shell tests have the same in Tests/Support/xvfb.sh.
class XvfbDisplay {
public:
    /// Throws std::runtime_error when no display came up within `bound`.
    explicit XvfbDisplay(std::chrono::seconds bound = std::chrono::seconds(10));
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    /// ":N".
    const std::string& Name() const { return _name; }
    /// Saves the whole screen as a PNG with ImageMagick's import; false when that failed.
    bool Screenshot(const std::filesystem::path& file) const;

private:
    int _pid = -1;
    std::string _name;
};

}  // namespace Korvel::Testing
