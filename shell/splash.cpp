// The splash screen.
//
// The executable does not check itself for damage here: on Linux the package manager
// verifies installed files (the help says so).
#include "shell/splash.h"

#include <memory>

#include "platform/mouse.h"
#include "platform/screen.h"
#include "shell/startup.h"
#include "tui/dialog.h"
#include "tui/palette.h"
#include "tui/window.h"

namespace quirls {

namespace {

constexpr int BoxWidth = 50, BoxHeight = 15;
constexpr std::int32_t SplashTicks = 145;   // about 8 seconds
constexpr unsigned char DarkShade = 0xB2, LightShade = 0xB0;
const Text ProductLine = "Q u i r l s  1.7.05";

// The inner field lies one cell right of and below the box, where the box's own shadow
// blanks it: the strip that shows is drawn again in the field's shade. The windows give
// back what they saved, so these cells need no saving of their own.
void ShadeBoxShadow(const Window& field) {
    const Cell shade{LightShade, PaletteAttr(PaletteSplashField)};
    const int right = field.Col + field.Width - 1, bottom = field.Row + field.Height - 1;
    for (int row = field.Row; row <= bottom; ++row) PutCell(right, row, shade);
    for (int col = field.Col; col < right; ++col) PutCell(col, bottom, shade);
}

}  // namespace

void ShowSplash() {
    std::unique_ptr<Window> backdrop = OpenWindow(1, 1, ScreenCols, ScreenRows);
    if (backdrop) {
        backdrop->SetColor(PaletteAttr(PaletteSplashBackdrop));
        backdrop->Fill(DarkShade);
    }
    std::unique_ptr<Window> field = OpenWindow(ScreenRows / 2 - 5, ScreenCols / 2 - 24, BoxWidth, BoxHeight);
    if (field) {
        field->SetColor(PaletteAttr(PaletteSplashField));
        field->Fill(LightShade);
    }
    {
        MessageBox box(BoxWidth, BoxHeight);
        if (field) ShadeBoxShadow(*field);
        box.SetColor(PaletteAttr(PaletteSplashBox));
        box.WriteAt(10, 3, ProductLine);
        box.DrawAll();
        ShowPointer();
        InstallMouseHandler();
        SetTextPointer(0x72FF, 0x7200);
        box.timeout = ReminderRun ? 1 : SplashTicks;
        KeyText key;
        box.RunTimed(key);
    }
    field.reset();
    backdrop.reset();
}

bool ShowSplashAndPassword() {
    const std::uint16_t shape = CursorShape();
    HideCursor();
    ShowSplash();
    bool admitted = AskSystemPassword();
    SetCursorShape(shape);
    return admitted;
}

}  // namespace quirls
