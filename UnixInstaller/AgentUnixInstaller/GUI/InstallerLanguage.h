#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;
class QTranslator;

namespace Korvel::UnixInstaller {

/// The language of the installer's texts: the first of the user's interface languages that is
/// English, Portuguese or Spanish decides.
class InstallerLanguage {
public:
    /// "pt", "es", or empty (English, or none of the three listed).
    static QString Choose(const QStringList& uiLanguages);
    /// Loads "qtbase_<code>.qm" into qtTexts and "app_<code>.qm" into appTexts from folder and
    /// installs each that loaded; returns the names of the files loaded.
    static QStringList Install(QCoreApplication& application, const QString& code, const QString& folder,
                               QTranslator& qtTexts, QTranslator& appTexts);
};

}  // namespace Korvel::UnixInstaller
