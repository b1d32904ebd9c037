#include "UnixInstaller/AgentUnixInstaller/InstalledVersionChecker.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QVersionNumber>

namespace Korvel::UnixInstaller {

namespace {
const char* const AGENT_VERSION = "9.25.2.2";
}

InstalledVersionChecker::InstalledVersionChecker(const Korvel::Common::Platform::IFileSystemRoot& root)
    : _path(QString::fromStdString((root.SystemPath("/opt/local/korvel") / "version.txt").string())) {}

QString InstalledVersionChecker::GetAppVersion() { return QString::fromLatin1(AGENT_VERSION); }

int InstalledVersionChecker::CheckInstalledVersion() {
    const QVersionNumber appVersion = QVersionNumber::fromString(GetAppVersion());
    QFile file(_path);
    // A folder opens "successfully" for reading on Linux: only a file is a version file.
    if (!QFileInfo(_path).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) return NotInstalled;
    QTextStream stream(&file);
    const QVersionNumber installed = QVersionNumber::fromString(stream.readLine());
    file.close();
    const int comparison = QVersionNumber::compare(installed, appVersion);
    if (comparison == 0) return Same;
    return comparison > 0 ? InstalledHigher : InstalledLower;
}

void InstalledVersionChecker::WriteFileVersion() {
    QFile file(_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write(AGENT_VERSION);
    file.close();
}

}  // namespace Korvel::UnixInstaller
