// Proves Qt 6 Widgets links (no window is opened).
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

int main() { return QT_VERSION_MAJOR == 6 && &QLabel::staticMetaObject != nullptr ? 0 : 1; }
