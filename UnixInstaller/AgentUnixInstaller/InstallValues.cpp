#include "UnixInstaller/AgentUnixInstaller/InstallValues.h"

#include <QUrl>

#include <algorithm>

namespace Korvel::UnixInstaller {

std::optional<std::string> InstallValues::Url(const QString& text) {
    const QString trimmed = text.trimmed();
    const bool hasControl = std::any_of(trimmed.begin(), trimmed.end(), [](QChar character) {
        return character.unicode() < 0x20 || character.unicode() == 0x7f ||
               character.category() == QChar::Other_Control;
    });
    if (trimmed.isEmpty() || hasControl) return std::nullopt;
    const QUrl url(trimmed, QUrl::TolerantMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if ((scheme != "http" && scheme != "https") || url.host().isEmpty()) return std::nullopt;
    return trimmed.toStdString();
}

std::optional<std::int32_t> InstallValues::ProfileId(const QString& text) {
    bool converted = false;
    const int value = text.toInt(&converted, 10);
    if (!converted) return std::nullopt;
    return value;
}

}  // namespace Korvel::UnixInstaller
