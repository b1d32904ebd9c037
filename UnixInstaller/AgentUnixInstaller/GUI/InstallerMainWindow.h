#pragma once

#include "UnixInstaller/AgentUnixInstaller/InstallerPlatform.h"

#include <QMainWindow>
#include <QString>

#include <memory>

class Ui_InstallerMainWindow;

namespace Korvel::UnixInstaller {

/// The window that takes the server URL and profile id, checks them and the installed version, and
/// runs the installer again as root in its command-line form.
class InstallerMainWindow : public QMainWindow {
    Q_OBJECT

public:
    /// The URL the fields show when "agent.config" can't be read.
    static constexpr const char* DEFAULT_URL = "https://localhost/Conserver";

    /// executablePath is the installer's own program (its first application argument); the fields
    /// are filled from the bundle's "agent.config" now.
    InstallerMainWindow(InstallerPlatform& platform, const QString& executablePath, QWidget* parent = nullptr);
    ~InstallerMainWindow() override;

private slots:
    void on_pushButton_clicked();

private:
    bool IsUIFieldsValid();
    bool IsVersionValid();
    void InstallAgent();

    std::unique_ptr<Ui_InstallerMainWindow> _ui;
    InstallerPlatform& _platform;
    QString _executablePath;
    /// The checked values, as they go on to the root run.
    std::string _serverUrl;
    std::int32_t _profileId = 0;
};

}  // namespace Korvel::UnixInstaller
