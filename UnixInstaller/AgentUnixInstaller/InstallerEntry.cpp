#include "UnixInstaller/AgentUnixInstaller/InstallerEntry.h"

#include "UnixInstaller/AgentUnixInstaller/FileLogger.h"
#include "UnixInstaller/AgentUnixInstaller/GUI/InstallerLanguage.h"
#include "UnixInstaller/AgentUnixInstaller/GUI/InstallerMainWindow.h"
#include "UnixInstaller/AgentUnixInstaller/GUI/PrivacyPolicyWindow.h"
#include "UnixInstaller/AgentUnixInstaller/GUI/UninstallerWindow.h"
#include "UnixInstaller/AgentUnixInstaller/Installer.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Korvel::UnixInstaller {

int InstallerEntry::Run(int argc, char** argv) {
    FileLogger::Use(_platform.root);
    FileLogger::Line("Starting installer with PID: " + std::to_string(::getpid()));
    std::vector<std::string> arguments(argv, argv + argc);
    if (arguments.size() < 2) {
        FileLogger::Line("No arguments provided, running in GUI mode");
        return RunWindows(argc, argv);
    }
    FileLogger::Line("Arguments provided, running in command line mode");
    const int status = Installer(_platform).Install(arguments);
    FileLogger::Line("Installation process finished, exiting installer");
    return status;
}

int InstallerEntry::RunWindows(int argc, char** argv) {
    QApplication application(argc, argv);
    QTranslator qtTexts;
    QTranslator appTexts;
    // A default-made locale is the system locale (nothing here sets another default).
    const QString code = InstallerLanguage::Choose(QLocale().uiLanguages());
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/translations");
    for (const QString& file : InstallerLanguage::Install(application, code, folder, qtTexts, appTexts))
        FileLogger::Line("Translation loaded: " + file.toStdString());

    const QString executable = QCoreApplication::arguments().value(0);
    PrivacyPolicyWindow privacy;
    InstallerMainWindow installerWindow(_platform, executable);
    UninstallerWindow uninstaller(_platform, installerWindow);
    ConnectFlow(_platform, privacy, installerWindow, uninstaller);
    privacy.show();
    return application.exec();
}

void InstallerEntry::ConnectFlow(InstallerPlatform& platform, PrivacyPolicyWindow& privacy,
                                 InstallerMainWindow& installerWindow, UninstallerWindow& uninstaller) {
    QObject::connect(&privacy, &PrivacyPolicyWindow::accepted, &privacy, [&platform, &installerWindow, &uninstaller] {
        std::error_code error;
        if (std::filesystem::exists(platform.root.SystemPath("/opt/local/korvel/UninstallAgent.sh"), error))
            uninstaller.show();
        else
            installerWindow.show();
    });
}

}  // namespace Korvel::UnixInstaller
