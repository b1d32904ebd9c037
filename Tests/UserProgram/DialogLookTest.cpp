// What the dialogs look like on the screen: the pixels of a shown dialog as the display has them
// (title bar, separator, product name, frame, content, buttons in each state), the title-bar icon
// beside the executable, and the private fonts.
#include "CORE/Business/User/GUI/ButtonPanel.h"
#include "CORE/Business/User/GUI/CustomFonts.h"
#include "CORE/Business/User/GUI/LocalizedStrings.h"
#include "CORE/Business/User/GUI/MessageDialog.h"
#include "CORE/Business/User/GUI/QuestionDialog.h"
#include "CORE/Business/User/GUI/RemoteControlDialog.h"
#include "CORE/Business/User/GUI/RoundedButton.h"
#include "CORE/Business/User/GUI/TitleBarPanel.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"
#include "Tests/UserProgram/GuiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace Korvel::CORE;
using namespace Korvel::Testing::Gui;

const wxColour TITLE_GREY(226, 226, 226);
const wxColour FRAME_GREY(241, 241, 241);
const wxColour MUTED_TEXT(177, 188, 200);
const wxColour ACCENT(135, 214, 230);
const wxColour HOVER_GREY(247, 249, 251);

/// The pixels of `window` as the X server has them (a screenshot of the display, cut to the
/// window: the toolkit's own screen context keeps its first copy of the screen). With `repaint`
/// the window is painted anew first: the toolkit paints from its loop, so the loop runs until the
/// window's paint handlers have run (bounded) and the drawing has reached the server.
wxImage Grab(wxWindow& window, bool repaint = false) {
    if (repaint) {
        struct Watcher {
            bool painted = false;
            void OnPaint(wxPaintEvent& event) {
                painted = true;
                event.Skip();
            }
        } watcher;
        window.Bind(wxEVT_PAINT, &Watcher::OnPaint, &watcher);
        window.Refresh();
        for (int i = 0; i < 200 && !watcher.painted; ++i) {
            wxYield();
            wxMilliSleep(10);
        }
        EXPECT_TRUE(window.Unbind(wxEVT_PAINT, &Watcher::OnPaint, &watcher));
        EXPECT_TRUE(watcher.painted);
        for (int i = 0; i < 10; ++i) {
            wxYield();
            wxMilliSleep(20);
        }
    }
    window.Update();
    wxYield();
    const fs::path file = fs::temp_directory_path() / ("korvel-grab-" + std::to_string(getpid()) + ".png");
    EXPECT_TRUE(ToolkitEnvironment::display->Screenshot(file));
    const wxImage screen(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG);
    std::error_code error;
    fs::remove(file, error);
    EXPECT_TRUE(screen.IsOk());
    return screen.GetSubImage(window.GetScreenRect());
}

wxColour At(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

/// `inner`'s rectangle in `outer`'s pixels.
wxRect Within(wxWindow& outer, wxWindow& inner) {
    wxRect rect = inner.GetScreenRect();
    rect.Offset(-outer.GetScreenPosition());
    return rect;
}

/// How many pixels of `rect` have exactly `colour`.
int CountColour(const wxImage& image, const wxRect& rect, const wxColour& colour) {
    int count = 0;
    for (int y = rect.GetTop(); y <= rect.GetBottom(); ++y)
        for (int x = rect.GetLeft(); x <= rect.GetRight(); ++x) count += At(image, x, y) == colour;
    return count;
}

/// How much of `colour` over white `pixel` shows (0 white, 1 the colour itself); -1 when the
/// pixel is not of that colour at all (its channels disagree).
double Coverage(const wxColour& pixel, const wxColour& colour) {
    const int channels[][2] = {
        {pixel.Red(), colour.Red()}, {pixel.Green(), colour.Green()}, {pixel.Blue(), colour.Blue()}};
    double least = 2, most = -1;
    for (const auto& [seen, full] : channels) {
        if (full == 255) continue;
        const double share = (255.0 - seen) / (255.0 - full);
        least = std::min(least, share);
        most = std::max(most, share);
    }
    return most - least > 0.2 ? -1 : (least + most) / 2;
}

/// A test root whose executable folder holds the project's title-bar icon.
struct IconRoot {
    IconRoot() {
        fs::create_directories(root.ServiceDir("logs"));
        Korvel::Testing::LogAtLevel(5);
        fs::create_directories(root.Bin() / "resources");
    }
    fs::path Icon() const { return root.Bin() / "resources" / "ic_DEXMON_color.png"; }
    void PlaceIcon() const { fs::copy_file(KORVEL_USER_ICON, Icon(), fs::copy_options::overwrite_existing); }
    Korvel::Testing::TestRoot root;
};

TEST(DialogLookTest, TheFrameTitleBarSeparatorAndContentShowInTheirColours) {
    IconRoot icon;
    icon.PlaceIcon();
    RemoteControlDialog dialog(nullptr, GetLocalizedStrings(ENGLISH));
    RunModal(dialog, [](wxDialog& shown) {
        const wxImage image = Grab(shown);
        const auto bars = Find<TitleBarPanel>(&shown);
        ASSERT_EQ(bars.size(), 1u);
        const wxRect bar = Within(shown, *bars.front());
        EXPECT_EQ(bar.GetTopLeft(), wxPoint(1, 1)) << "inside the one-pixel frame";
        EXPECT_EQ(bar.height, 32);
        EXPECT_EQ(bar.width, shown.GetClientSize().x - 2);
        // The bar's right part holds neither icon nor text: all title grey, top to bottom.
        EXPECT_EQ(CountColour(image, wxRect(bar.GetRight() - 20, bar.GetTop(), 20, bar.height), TITLE_GREY),
                  20 * bar.height);
        // The separator: one row of frame grey right below the bar, the whole width.
        const wxRect separator(bar.GetLeft(), bar.GetBottom() + 1, bar.width, 1);
        EXPECT_EQ(CountColour(image, separator, FRAME_GREY), bar.width);
        EXPECT_NE(At(image, bar.GetLeft() + 3, bar.GetBottom() + 2), FRAME_GREY) << "one pixel high";
        // The product name, in the muted text colour.
        wxStaticText* name = nullptr;
        for (auto* text : Find<wxStaticText>(bars.front()))
            if (text->GetLabel() == "Korvel Dexmon") name = text;
        ASSERT_NE(name, nullptr);
        EXPECT_GT(CountColour(image, Within(shown, *name), MUTED_TEXT), 5);
        // The icon: 18 pixels square, 10 from the bar's left edge, centred in the bar, and drawn.
        const auto bitmaps = Find<wxStaticBitmap>(bars.front());
        ASSERT_EQ(bitmaps.size(), 1u);
        const wxRect picture = Within(shown, *bitmaps.front());
        EXPECT_EQ(picture.GetSize(), wxSize(18, 18));
        EXPECT_EQ(picture.x - bar.x, 10);
        EXPECT_EQ(picture.y - bar.y, 7);
        EXPECT_LT(CountColour(image, picture, TITLE_GREY), 18 * 18 / 2);
        EXPECT_LT(picture.GetRight(), Within(shown, *name).GetLeft());
        // The frame the dialog paints: frame grey at the edges, white inside.
        const wxSize size = image.GetSize();
        for (const int y : {size.y / 2, size.y - 10}) {
            EXPECT_EQ(At(image, 0, y), FRAME_GREY) << y;
            EXPECT_EQ(At(image, size.x - 1, y), FRAME_GREY) << y;
        }
        // The container below the separator is white where nothing is drawn on it.
        EXPECT_EQ(CountColour(image, wxRect(2, separator.y + 1, 20, 20), *wxWHITE), 400);
        EXPECT_EQ(At(image, size.x / 2, size.y - 5), *wxWHITE);
    });
}

TEST(DialogLookTest, TheTitleBarShowsTheNameAloneWithoutAReadableIcon) {
    for (const bool present : {false, true}) {
        IconRoot icon;
        if (present) std::ofstream(icon.Icon()) << "not an image";
        wxLogNull quiet;  // the toolkit's own complaint about the file
        QuestionDialog dialog(nullptr, GetLocalizedStrings(ENGLISH));
        const auto bars = Find<TitleBarPanel>(&dialog);
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_TRUE(Find<wxStaticBitmap>(bars.front()).empty()) << present;
        bool name = false;
        for (auto* text : Find<wxStaticText>(bars.front())) name = name || text->GetLabel() == "Korvel Dexmon";
        EXPECT_TRUE(name) << present;
    }
}

TEST(DialogLookTest, TheButtonsArePaintedInTheirColoursInEachState) {
    QuestionDialog dialog(nullptr, GetLocalizedStrings(ENGLISH));
    RunModal(dialog, [](wxDialog& shown) {
        auto* cancel = ButtonOf(&shown, wxID_CANCEL);
        auto* accept = ButtonOf(&shown, wxID_OK);
        ASSERT_NE(cancel, nullptr);
        ASSERT_NE(accept, nullptr);
        for (auto* button : {cancel, accept}) {
            EXPECT_EQ(button->GetVisualConfig().cornerRadius, 4);
            EXPECT_EQ(button->GetVisualConfig().background, *wxWHITE);
        }
        EXPECT_EQ(cancel->GetVisualConfig().active, HOVER_GREY);
        EXPECT_EQ(accept->GetVisualConfig().active, *wxWHITE);
        EXPECT_EQ(accept->GetVisualConfig().border, ACCENT);

        const auto look = [&](RoundedButton& button, const wxColour& border, const wxColour& text,
                              const wxColour& inside, const std::string& state) {
            const wxImage image = Grab(button, true);
            const int w = image.GetWidth(), h = image.GetHeight();
            // The border colour along each edge, one pixel wide; the toolkit draws the line between
            // pixels, so the left and top lines are smoothed over two pixels and the right and
            // bottom ones half cut off.
            const auto edge = [&](wxPoint outer, wxPoint inner) {
                const double a = Coverage(At(image, outer.x, outer.y), border);
                const double b = Coverage(At(image, inner.x, inner.y), border);
                EXPECT_GE(a, 0.3) << state << " " << outer.x << "," << outer.y << " "
                                  << testing::PrintToString(At(image, outer.x, outer.y));
                EXPECT_GE(b, 0) << state << " " << inner.x << "," << inner.y;
                EXPECT_LE(a + b, 1.2) << state << " " << outer.x << "," << outer.y;
            };
            edge({0, h / 2}, {1, h / 2});
            edge({w - 1, h / 2}, {w - 2, h / 2});
            edge({w / 2, 0}, {w / 2, 1});
            edge({w / 2, h - 1}, {w / 2, h - 2});
            EXPECT_LT(Coverage(At(image, 0, 0), border), 0.2) << state << ": the corners are rounded";
            EXPECT_EQ(At(image, 4, h / 2), inside) << state;
            EXPECT_EQ(At(image, w - 6, 4), inside) << state;
            // The label's strokes in the text colour.
            int strokes = 0;
            for (int y = 6; y < h - 6; ++y)
                for (int x = 6; x < w - 6; ++x) strokes += Coverage(At(image, x, y), text) > 0.8;
            EXPECT_GT(strokes, 5) << state << ": the label";
        };
        look(*cancel, MUTED_TEXT, MUTED_TEXT, *wxWHITE, "cancel at rest");
        look(*accept, ACCENT, ACCENT, *wxWHITE, "accept at rest");
        wxMouseEvent event;
        cancel->OnMouseEnter(event);
        accept->OnMouseEnter(event);
        look(*cancel, MUTED_TEXT, MUTED_TEXT, HOVER_GREY, "cancel hovered");
        look(*accept, ACCENT, ACCENT, *wxWHITE, "accept hovered");
        cancel->OnMouseDown(event);
        look(*cancel, MUTED_TEXT, MUTED_TEXT, HOVER_GREY, "cancel pressed");
        cancel->OnMouseLeave(event);
        accept->OnMouseLeave(event);
        look(*cancel, MUTED_TEXT, MUTED_TEXT, *wxWHITE, "cancel left");
        // The inside is the button's own fill, not the cleared parent's white.
        const wxColour fill(200, 40, 40);
        accept->SetColors(fill, ACCENT, *wxWHITE);
        const wxImage filled = Grab(*accept, true);
        EXPECT_EQ(At(filled, 4, filled.GetHeight() / 2), fill);
        EXPECT_EQ(At(filled, filled.GetWidth() - 6, 4), fill);
    });
}

TEST(DialogLookTest, TheInformationDialogHasOneSmallerRoundedOkButton) {
    MessageDialog dialog(nullptr, GetLocalizedStrings(PORTUGUESE), "text");
    RunModal(dialog, [](wxDialog& shown) {
        const auto buttons = Find<RoundedButton>(&shown);
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons.front()->GetId(), wxID_OK);
        EXPECT_EQ(buttons.front()->GetSize(), wxSize(110, 40));
        EXPECT_EQ(buttons.front()->GetVisualConfig().cornerRadius, 3);
        EXPECT_EQ(buttons.front()->GetVisualConfig().text, ACCENT);
        EXPECT_EQ(buttons.front()->GetVisualConfig().border, ACCENT);
        EXPECT_TRUE(Find<ButtonPanel>(&shown).empty());
        bool body = false;
        for (auto* text : Find<wxStaticText>(&shown))
            if (text->GetLabelText() == "text") body = text->GetForegroundColour() == wxColour(177, 188, 184);
        EXPECT_TRUE(body);
    });
}

/// A test root whose executable folder may hold the fonts; the log lines it gets.
struct FontRoot : IconRoot {
    fs::path Fonts() const { return root.Bin() / "resources" / "fonts"; }
    std::vector<Korvel::Testing::LogLine> Lines(const std::string& needle) const {
        return Korvel::Testing::FindLogLines(root.LogFile(), needle);
    }
};

TEST(CustomFontsTest, AFontIsLoadedOnlyFromARegularFileTheToolkitReads) {
    FontRoot fonts;
    fs::create_directories(fonts.Fonts() / "Folder.ttf");
    std::ofstream(fonts.Fonts() / "Text.ttf") << "not a font";
    fs::copy_file(KORVEL_LATO_FONT, fonts.Fonts() / "Lato-Regular.ttf");
    struct Case {
        const char* file;
        bool loaded;
        const char* line;
        const char* level;
    };
    const Case cases[] = {
        {"Missing.ttf", false, "Font file does NOT exist: ", "ERR"},
        {"Folder.ttf", false, "Font path is not a regular file: ", "ERR"},
        {"Text.ttf", false, "wxWidgets failed to load font: ", "ERR"},
        {"Lato-Regular.ttf", true, "Font loaded successfully: ", "DBG"},
    };
    wxLogNull quiet;  // the toolkit's own complaint about the text file
    for (const auto& c : cases) {
        EXPECT_EQ(LoadFont(fonts.Fonts(), c.file), c.loaded) << c.file;
        const auto lines = fonts.Lines(c.line);
        ASSERT_EQ(lines.size(), 1u) << c.file;
        EXPECT_EQ(lines[0].level, c.level) << c.file;
        EXPECT_NE(lines[0].message.find(c.line + (fonts.Fonts() / c.file).string()), std::string::npos)
            << lines[0].message;
    }
}

TEST(CustomFontsTest, TheFourFontsLoadInOrderAndTheFirstMissingOneStopsTheRest) {
    FontRoot fonts;
    EXPECT_FALSE(LoadCustomFonts()) << "no fonts folder";
    auto missing = fonts.Lines("Font file does NOT exist: ");
    ASSERT_EQ(missing.size(), 1u) << "the first failure stops the loading";
    EXPECT_NE(missing[0].message.find("Lederman-Medium.ttf"), std::string::npos);

    fs::create_directories(fonts.Fonts());
    const char* const names[] = {"Lederman-Medium.ttf", "Lederman-Regular.ttf", "Lato-Bold.ttf", "Lato-Regular.ttf"};
    for (const char* name : {names[0], names[1], names[3]}) fs::copy_file(KORVEL_LATO_FONT, fonts.Fonts() / name);
    EXPECT_FALSE(LoadCustomFonts()) << "one of four missing";
    missing = fonts.Lines("Font file does NOT exist: ");
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_NE(missing[1].message.find("Lato-Bold.ttf"), std::string::npos);
    EXPECT_TRUE(fonts.Lines((fonts.Fonts() / "Lato-Regular.ttf").string()).empty()) << "not tried after the failure";

    fs::copy_file(KORVEL_LATO_FONT, fonts.Fonts() / names[2]);
    EXPECT_TRUE(LoadCustomFonts());
    for (const char* name : names)
        EXPECT_FALSE(fonts.Lines("Font loaded successfully: " + (fonts.Fonts() / name).string()).empty()) << name;
}

TEST(CustomFontsTest, WithoutFontsEveryDialogStillOpensAndAnswers) {
    FontRoot fonts;
    const auto strings = GetLocalizedStrings(SPANISH);
    MessageDialog message(nullptr, strings, "sin fuentes");
    EXPECT_EQ(RunModal(message, [](wxDialog& shown) { Click(ButtonOf(&shown, wxID_OK)); }), wxID_OK);
    RemoteControlDialog consent(nullptr, strings);
    EXPECT_EQ(RunModal(consent, [](wxDialog& shown) { Click(ButtonOf(&shown, wxID_CANCEL)); }), wxID_CANCEL);
    EXPECT_GE(fonts.Lines("Font file does NOT exist: ").size(), 2u) << "tried at every dialog";
}

}  // namespace
