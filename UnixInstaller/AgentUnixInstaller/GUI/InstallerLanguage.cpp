#include "UnixInstaller/AgentUnixInstaller/GUI/InstallerLanguage.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace Korvel::UnixInstaller {

QString InstallerLanguage::Choose(const QStringList& uiLanguages) {
    for (const QString& name : uiLanguages) {
        switch (QLocale(name).language()) {
            case QLocale::English:
                return {};
            case QLocale::Portuguese:
                return QStringLiteral("pt");
            case QLocale::Spanish:
                return QStringLiteral("es");
            default:
                break;
        }
    }
    return {};
}

QStringList InstallerLanguage::Install(QCoreApplication& application, const QString& code, const QString& folder,
                                       QTranslator& qtTexts, QTranslator& appTexts) {
    QStringList loaded;
    if (code.isEmpty()) return loaded;
    const QString qtFile = QStringLiteral("qtbase_") + code + QStringLiteral(".qm");
    if (qtTexts.load(qtFile, folder)) {
        application.installTranslator(&qtTexts);
        loaded << qtFile;
    }
    const QString appFile = QStringLiteral("app_") + code + QStringLiteral(".qm");
    if (appTexts.load(appFile, folder)) {
        application.installTranslator(&appTexts);
        loaded << appFile;
    }
    return loaded;
}

}  // namespace Korvel::UnixInstaller
