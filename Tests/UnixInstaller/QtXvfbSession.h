#pragma once

#include <string>

namespace Korvel::Testing {

/// An Xvfb server of the test's own for Qt windows: started with -displayfd on a free display,
/// without TCP, ended by its pid. While it lives DISPLAY names it and QT_QPA_PLATFORM is "xcb".
class QtXvfbSession {
public:
    /// Starts the server; throws std::runtime_error when it gives no display within 20 seconds.
    QtXvfbSession();
    ~QtXvfbSession();
    QtXvfbSession(const QtXvfbSession&) = delete;
    QtXvfbSession& operator=(const QtXvfbSession&) = delete;

    /// ":N"
    const std::string& Display() const { return _display; }
    /// Saves the whole screen as a PNG file with ImageMagick's import; true when it was written.
    bool Screenshot(const std::string& file) const;

private:
    int _pid = -1;
    std::string _display;
};

}  // namespace Korvel::Testing
