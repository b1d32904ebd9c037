#include "UnixInstaller/AgentUnixInstaller/GUI/UninstallerWindow.h"

#include "ui_UninstallerWindow.h"

#include "UnixInstaller/AgentUnixInstaller/Elevator.h"

#include <QMessageBox>

#include <filesystem>

namespace Korvel::UnixInstaller {

namespace {
QString Text(const char* source) { return QCoreApplication::translate("UninstallerWindow", source); }
}  // namespace

UninstallerWindow::UninstallerWindow(InstallerPlatform& platform, QMainWindow& installerWindow, QWidget* parent)
    : QMainWindow(parent),
      _ui(std::make_unique<Ui_UninstallerWindow>()),
      _platform(platform),
      _installerWindow(installerWindow) {
    _ui->setupUi(this);
}

UninstallerWindow::~UninstallerWindow() = default;

void UninstallerWindow::on_buttonBox_accepted() {
    _ui->modify->setEnabled(false);
    _ui->uninstall->setEnabled(false);
    _ui->buttonBox->setEnabled(false);
    if (_ui->modify->isChecked()) {
        _installerWindow.show();
    } else if (_ui->uninstall->isChecked()) {
        const std::filesystem::path folder = _platform.root.SystemPath("/opt/local/korvel");
        Elevator(_platform).Elevate({Platform::ICommandRunner::SHELL_PATH, (folder / "UninstallAgent.sh").string()});
        std::error_code error;
        for (int attempt = 0; attempt < 16; ++attempt) {
            _platform.sleeper.SleepFor(std::chrono::milliseconds(250));
            if (!std::filesystem::exists(folder, error)) break;
        }
        const bool removed = !std::filesystem::exists(folder, error);
        QMessageBox::information(
            this, Text("Uninstallation result"),
            removed ? Text("Agent was successfully uninstalled") : Text("The agent was not uninstalled"),
            QMessageBox::Ok);
    }
    close();
}

void UninstallerWindow::on_buttonBox_rejected() {
    if (QMessageBox::question(this, Text("Question"), Text("Are you sure you want to cancel?"),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        close();
}

}  // namespace Korvel::UnixInstaller
