#pragma once

#include "UnixInstaller/AgentUnixInstaller/InstallerPlatform.h"

#include <QMainWindow>

#include <memory>

class Ui_UninstallerWindow;

namespace Korvel::UnixInstaller {

/// The window for an installed agent: modify its settings (the main window) or uninstall it.
class UninstallerWindow : public QMainWindow {
    Q_OBJECT

public:
    /// installerWindow is the main window shown for "modify"; it outlives this window.
    UninstallerWindow(InstallerPlatform& platform, QMainWindow& installerWindow, QWidget* parent = nullptr);
    ~UninstallerWindow() override;

private slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

private:
    std::unique_ptr<Ui_UninstallerWindow> _ui;
    InstallerPlatform& _platform;
    QMainWindow& _installerWindow;
};

}  // namespace Korvel::UnixInstaller
