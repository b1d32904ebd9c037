#pragma once

#include "Base/Common/Platform/IFileSystemRoot.h"

#include <QString>

namespace Korvel::UnixInstaller {

/// Compares the agent version recorded in "/opt/local/korvel/version.txt" with the one this
/// installer installs, and records that version after an install.
class InstalledVersionChecker {
public:
    /// Results of CheckInstalledVersion.
    enum Result : int { Same = 0, InstalledHigher = 1, InstalledLower = 2, NotInstalled = 3 };

    explicit InstalledVersionChecker(const Korvel::Common::Platform::IFileSystemRoot& root);

    /// 0 same, 1 installed higher, 2 installed lower (or unreadable text), 3 no version file.
    int CheckInstalledVersion();
    /// "9.25.2.2", the version this installer installs.
    static QString GetAppVersion();
    /// Writes the installer's version, without a line end; silently skipped when it can't be opened.
    void WriteFileVersion();
    /// The real path of the version file.
    QString VersionFilePath() const { return _path; }

private:
    QString _path;
};

}  // namespace Korvel::UnixInstaller
