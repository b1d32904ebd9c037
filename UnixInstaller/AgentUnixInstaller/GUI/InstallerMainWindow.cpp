#include "UnixInstaller/AgentUnixInstaller/GUI/InstallerMainWindow.h"

#include "ui_InstallerMainWindow.h"

#include "UnixInstaller/AgentUnixInstaller/Elevator.h"
#include "UnixInstaller/AgentUnixInstaller/FileLogger.h"
#include "UnixInstaller/AgentUnixInstaller/InstallValues.h"
#include "UnixInstaller/AgentUnixInstaller/InstalledVersionChecker.h"
#include "UnixInstaller/AgentUnixInstaller/Installer.h"
#include "UnixInstaller/AgentUnixInstaller/KorvelUtils.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMessageBox>

#include <unistd.h>

namespace Korvel::UnixInstaller {

namespace {

QString Text(const char* source) { return QCoreApplication::translate("InstallerMainWindow", source); }

QDateTime ToDateTime(std::chrono::system_clock::time_point time) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

}  // namespace

InstallerMainWindow::InstallerMainWindow(InstallerPlatform& platform, const QString& executablePath, QWidget* parent)
    : QMainWindow(parent),
      _ui(std::make_unique<Ui_InstallerMainWindow>()),
      _platform(platform),
      _executablePath(executablePath) {
    _ui->setupUi(this);
    try {
        Installer installer(_platform);
        installer.FindExecPath(executablePath.toStdString());
        const AgentConfig config = installer.LoadAgentConfig();
        _ui->ID->setText(QString::number(config.profileId));
        _ui->URL->setText(QString::fromStdString(config.url));
    } catch (const std::exception& failure) {
        FileLogger::Line(std::string("Using the default settings: ") + failure.what());
        _ui->ID->setText(QStringLiteral("0"));
        _ui->URL->setText(QString::fromLatin1(DEFAULT_URL));
    }
}

InstallerMainWindow::~InstallerMainWindow() = default;

void InstallerMainWindow::on_pushButton_clicked() {
    if (IsUIFieldsValid() && IsVersionValid()) InstallAgent();
}

bool InstallerMainWindow::IsUIFieldsValid() {
    const auto url = InstallValues::Url(_ui->URL->text());
    if (!url) {
        QMessageBox::warning(this, Text("URL"), Text("URL is not correct"), QMessageBox::Ok);
        return false;
    }
    const auto profileId = InstallValues::ProfileId(_ui->ID->text());
    if (!profileId) {
        QMessageBox::warning(this, Text("ID"), Text("The agent profile is incorrect"), QMessageBox::Ok);
        return false;
    }
    _serverUrl = *url;
    _profileId = *profileId;
    return true;
}

bool InstallerMainWindow::IsVersionValid() {
    switch (InstalledVersionChecker(_platform.root).CheckInstalledVersion()) {
        case InstalledVersionChecker::Same:
            if (QMessageBox::question(this, Text("Same version"),
                                      Text("Do you want to continue with the installation to update server URL?"),
                                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
                return true;
            close();
            return false;
        case InstalledVersionChecker::InstalledHigher:
            QMessageBox::critical(this, Text("Agent"),
                                  Text("The agent version installed is higher than the version you want to install."),
                                  QMessageBox::Close);
            close();
            return false;
        default:
            return true;
    }
}

void InstallerMainWindow::InstallAgent() {
    FileLogger::Line("Starting installation process from GUI with PID: " + std::to_string(::getpid()));
    const QString folder = QString::fromStdString(_platform.root.SystemPath("/opt/local/korvel").string());
    QDateTime reference = ToDateTime(_platform.clock.Now() - std::chrono::hours(24));
    if (QFileInfo(folder).exists()) {
        reference = QFileInfo(folder).metadataChangeTime();
        FileLogger::Line("Korvel folder already exists, getting metadata change time before installation: " +
                         reference.toString(Qt::TextDate).toStdString());
    }

    const std::vector<std::string> command = {_executablePath.toStdString(), "run", _serverUrl,
                                              std::to_string(_profileId)};
    FileLogger::Line("Command to elevate: " + KorvelUtils::ShellLine(command));
    const Platform::CommandResult result = Elevator(_platform).Elevate(command);
    FileLogger::Line("Result from elevation command: " + result.output);

    const auto changed = [&] {
        const QFileInfo info(folder);
        return info.exists() && info.metadataChangeTime() > reference;
    };
    // A run that failed needs no wait: the install did not happen.
    if (result.status == 0) {
        const auto deadline = _platform.clock.SteadyNow() + std::chrono::minutes(2);
        while (_platform.clock.SteadyNow() < deadline && !changed())
            _platform.sleeper.SleepFor(std::chrono::seconds(5));
    }
    const QFileInfo info(folder);
    FileLogger::Line(
        "Finished waiting for installation, checking if korvel folder exists and its metadata change time is greater "
        "than init time: " +
        std::string(info.exists() ? "1, " + info.metadataChangeTime().toString(Qt::TextDate).toStdString() : "0, N/A"));

    if (result.status == 0 && changed()) {
        QMessageBox::information(
            this, Text("Installation result"),
            Text("Installation is successful with version ") + InstalledVersionChecker::GetAppVersion(),
            QMessageBox::Ok);
    } else {
        QMessageBox::critical(this, Text("Installation result"), Text("Installation failed"), QMessageBox::Ok);
    }
    close();
}

}  // namespace Korvel::UnixInstaller
