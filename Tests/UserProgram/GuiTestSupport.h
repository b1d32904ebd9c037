#pragma once

// What the window tests of the user process share: the toolkit on an Xvfb of the test process's
// own, and finding, inspecting and clicking the widgets of a shown dialog.
#include "CORE/Business/User/GUI/RoundedButton.h"
#include "Tests/Support/XvfbDisplay.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <wx/evtloop.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

/// Colours in test failures as their components.
inline void PrintTo(const wxColour& colour, std::ostream* out) {
    *out << "(" << int(colour.Red()) << "," << int(colour.Green()) << "," << int(colour.Blue()) << ")";
}

namespace Korvel::Testing::Gui {

/// The toolkit started once for the binary, on its own display, at a content scale factor of
/// `scale` (GDK_SCALE, read when the toolkit opens the display).
class ToolkitEnvironment : public ::testing::Environment {
public:
    explicit ToolkitEnvironment(std::string scale = "1") : _scale(std::move(scale)) {}
    void SetUp() override {
        display = std::make_unique<Korvel::Testing::XvfbDisplay>();
        setenv("NO_AT_BRIDGE", "1", 1);
        setenv("GDK_SCALE", _scale.c_str(), 1);
        wxApp::SetInstance(new wxApp());
        int argc = 1;
        char name[] = "user_dialogs_tests";
        char* argv[] = {name, nullptr};
        ASSERT_TRUE(wxEntryStart(argc, argv));
        wxTheApp->CallOnInit();
    }
    void TearDown() override {
        wxEntryCleanup();
        display.reset();
    }
    static inline std::unique_ptr<Korvel::Testing::XvfbDisplay> display;

private:
    std::string _scale;
};

/// Every window of the tree below `root` (itself included) of class T.
template <typename T>
std::vector<T*> Find(wxWindow* root) {
    std::vector<T*> found;
    if (auto* match = dynamic_cast<T*>(root)) found.push_back(match);
    for (wxWindow* child : root->GetChildren()) {
        auto below = Find<T>(child);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

inline Korvel::CORE::RoundedButton* ButtonOf(wxWindow* root, int id) {
    for (auto* button : Find<Korvel::CORE::RoundedButton>(root))
        if (button->GetId() == id) return button;
    return nullptr;
}

/// A real click on the button: mouse down, then up, through its own event handling.
inline void Click(Korvel::CORE::RoundedButton* button) {
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(down);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(up);
}

/// Shows `dialog` modally; once it is on the screen, `inspect` runs on it (asserting its tree,
/// clicking), then the dialog is ended with 999 if still open. Returns the modal result.
inline int RunModal(wxDialog& dialog, const std::function<void(wxDialog&)>& inspect,
                    const std::string& screenshot = {}) {
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        dialog.Update();
        if (!screenshot.empty()) {
            const std::filesystem::path folder = KORVEL_ARTEFACTS_DIR;
            std::filesystem::create_directories(folder);
            EXPECT_TRUE(ToolkitEnvironment::display->Screenshot(folder / (screenshot + ".png")));
        }
        inspect(dialog);
        if (dialog.IsModal()) dialog.EndModal(999);
    });
    timer.StartOnce(300);
    return dialog.ShowModal();
}

/// The modal dialog on the screen, null when none is.
inline wxDialog* ShownDialog() {
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) return dialog;
    return nullptr;
}

/// Runs the toolkit's loop, handing every modal dialog that shows to `answer` (every 100 ms), until
/// `done` holds or `bound` has passed; whether `done` held.
inline bool RunLoopUntil(const std::function<bool()>& done, const std::function<void(wxDialog&)>& answer,
                         std::chrono::milliseconds bound = std::chrono::milliseconds(10000)) {
    wxGUIEventLoop loop;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (auto* dialog = ShownDialog()) answer(*dialog);
        if (done() || std::chrono::steady_clock::now() > deadline) {
            if (wxEventLoopBase::GetActive() == &loop) loop.Exit();
        }
    });
    timer.Start(100);
    loop.Run();
    return done();
}

}  // namespace Korvel::Testing::Gui
