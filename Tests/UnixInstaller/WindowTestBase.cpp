#include "Tests/UnixInstaller/WindowTestBase.h"

#include <QTest>

namespace Korvel::Testing {

namespace {

QApplication& Application() {
    static int argc = 1;
    static char name[] = "unix_installer_window_tests";
    static char* argv[] = {name, nullptr};
    WindowTestBase::Xvfb();
    // Left to the end of the process: Qt's own statics go before a static application would.
    static QApplication* application = new QApplication(argc, argv);
    application->setQuitOnLastWindowClosed(false);
    return *application;
}

}  // namespace

QtXvfbSession& WindowTestBase::Xvfb() {
    static QtXvfbSession session;
    return session;
}

WindowTestBase::WindowTestBase() {
    Application();
    _watcher.setInterval(5);
    QObject::connect(&_watcher, &QTimer::timeout, [this] { Watch(); });
    _watcher.start();
}

WindowTestBase::~WindowTestBase() {
    _watcher.stop();
    for (QWidget* window : QApplication::topLevelWidgets()) window->close();
    Settle();
}

void WindowTestBase::Watch() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible() || box->property("korvelAnswered").toBool()) return;
    box->setProperty("korvelAnswered", true);
    SeenBox seen;
    seen.icon = box->icon();
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.buttons = box->standardButtons();
    _seen.push_back(seen);
    QMessageBox::StandardButton button = QMessageBox::NoButton;
    if (!_answers.empty()) {
        button = _answers.front();
        _answers.pop_front();
    } else {
        for (auto fallback : {QMessageBox::Ok, QMessageBox::Close, QMessageBox::No})
            if (seen.buttons.testFlag(fallback)) {
                button = fallback;
                break;
            }
    }
    if (QAbstractButton* target = box->button(button)) {
        target->click();
    } else {
        ADD_FAILURE() << "no such button on the box " << box->text().toStdString();
        box->reject();
    }
}

void WindowTestBase::ShowAndScreenshot(QWidget& window, const std::string& kind) {
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, 10000));
    for (int round = 0; round < 10; ++round) {
        QApplication::processEvents();
        QTest::qWait(20);
    }
    EXPECT_TRUE(Xvfb().Screenshot(std::string(KORVEL_SCREENSHOT_DIR) + "/" + kind + ".png")) << kind;
}

void WindowTestBase::Settle() {
    for (int round = 0; round < 5; ++round) {
        QApplication::processEvents();
        QTest::qWait(5);
    }
}

}  // namespace Korvel::Testing
