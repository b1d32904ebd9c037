#pragma once

#include "Tests/UnixInstaller/InstallerTestBase.h"
#include "Tests/UnixInstaller/QtXvfbSession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// A message box as the user saw it.
struct SeenBox {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
};

/// Window tests: one Xvfb and one QApplication per test process, and a watcher that answers every
/// modal message box with the next queued button (OK, Close or No when none is queued).
class WindowTestBase : public InstallerTestBase {
protected:
    WindowTestBase();
    ~WindowTestBase() override;

    /// The button the next message box gets.
    void Answer(QMessageBox::StandardButton button) { _answers.push_back(button); }
    /// Every box answered so far.
    const std::vector<SeenBox>& Boxes() const { return _seen; }
    /// Shows the window, waits until it is drawn and keeps one screenshot of the screen as kind.png
    /// in the build folder's screenshot folder.
    void ShowAndScreenshot(QWidget& window, const std::string& kind);
    /// The child of window by object name and kind; fails the test when missing.
    template <typename T>
    T* Child(QWidget& window, const char* name) {
        T* child = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    /// Processes pending events for a short while (real time, bounded).
    static void Settle();

public:
    /// The process's Xvfb, started at first use.
    static QtXvfbSession& Xvfb();

private:
    void Watch();

    QTimer _watcher;
    std::deque<QMessageBox::StandardButton> _answers;
    std::vector<SeenBox> _seen;
};

}  // namespace Korvel::Testing
