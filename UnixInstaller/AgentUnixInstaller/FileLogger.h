#pragma once

#include "Base/Common/Platform/IFileSystemRoot.h"

#include <ostream>

namespace Korvel::UnixInstaller {

/// The installer's log: one line per message, appended to "/tmp/KorvelAgent.log", or standard output
/// when that file can't be used safely (a link, not a regular file, another user's file).
class FileLogger {
public:
    /// Names the file-system root the log file lies under; the next GetStream opens it anew.
    static void Use(const Korvel::Common::Platform::IFileSystemRoot& root);
    /// The log stream, opened at first use; single-threaded like the rest of the installer.
    static std::ostream& GetStream();
    /// Writes one line, the password of every URL in it masked, and flushes it.
    static void Line(const std::string& text);
};

}  // namespace Korvel::UnixInstaller
