#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace Korvel::Testing {

/// Receives the links the desktop would open (QDesktopServices::setUrlHandler with slot "Open").
class LinkCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void Open(const QUrl& url) { urls << url; }
};

}  // namespace Korvel::Testing
