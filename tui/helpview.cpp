// The help viewer. The file is opened for each page shown and closed again; only the index
// entries up to the wanted key and the lines on the screen are read.
#include "tui/helpview.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "tui/helpfile.h"
#include "tui/window.h"

namespace quirls {

namespace {

Text helpFileName;
void (*helpIdle)() = nullptr;

void DrawPage(Window& window, HelpSource& source, const HelpEntry& entry, int shown, int top) {
    window.SetColor(0x07);
    window.Fill(' ');
    window.WriteAt(2, 1, "Help");
    int count = std::min(shown, entry.lines - top);
    Text line;
    for (int i = 0; i < count; ++i) {
        if (ReadHelpLine(source, entry, static_cast<unsigned>(top + i), line)) window.WriteAt(2, i + 3, line);
    }
    Text hint = HelpPagingHint(entry.lines, top);
    if (!hint.empty()) window.WriteAtColor(2, shown + 4, hint, 0x0F);
}

}  // namespace

void SetHelpFile(const Text& name) { helpFileName = name.size() > 79 ? name.substr(0, 79) : name; }

const Text& HelpFileName() { return helpFileName; }

void SetHelpIdle(void (*proc)()) { helpIdle = proc; }

Text HelpPagingHint(int lines, int top) {
    bool above = top > 0;
    bool below = top + HelpPageRows < lines;
    if (above && below) return "PgDn/PgUp";
    if (below) return "PgDn";
    if (above) return "PgUp";
    return Text();
}

void ShowHelp(const Text& key) {
    std::string path = PathFromText(helpFileName);
    if (!path.empty() && !FileExists(path)) {
        ReportWarning("Help file not found");
        return;
    }
    if (path.empty() || key.empty()) return;
    HelpFileSource source(path);
    if (!source.IsOpen()) return;
    HelpEntry entry;
    switch (FindHelpPage(source, key, entry)) {
        case HelpLookup::Found: break;
        case HelpLookup::NotFound: ReportWarning("Help page '" + key + "' not found"); return;
        // A damaged index gives the same answer as a missing page: nothing behind it can be shown.
        case HelpLookup::Damaged: ReportWarning("Help page '" + key + "' not found"); return;
    }

    int shown = std::min<int>(entry.lines, HelpPageRows);
    // A page as wide as the format allows (80) is cut to what the screen can frame.
    int width = std::min<int>(entry.width + 4, ScreenCols);
    std::unique_ptr<Window> window = OpenCentredWindow(width, shown + 6);
    if (!window) return;
    std::uint8_t savedAttr = TextAttr;
    window->SetColor(IsColor ? 0x09 : 0x0F);
    window->Fill(' ');
    window->Border(DoubleFrame);
    int top = 0;
    DrawPage(*window, source, entry, shown, top);
    HideCursor();
    for (;;) {
        if (RightClicks > 0) {
            RightClicks = 0;
            break;
        }
        if (!KeyWaiting()) {
            GiveTimeSlice();
            if (helpIdle) helpIdle();
            continue;
        }
        KeyText k = ReadKey();
        if (k == Text("\x1b")) break;
        if (IsExtended(k) && k[1] == ScanPgUp && top != 0) {
            top = std::max(0, top - HelpPageRows);
            DrawPage(*window, source, entry, shown, top);
        } else if (IsExtended(k) && k[1] == ScanPgDn && top + HelpPageRows < entry.lines) {
            top += HelpPageRows;
            DrawPage(*window, source, entry, shown, top);
        }
    }
    window.reset();
    RestoreCursor();
    TextAttr = savedAttr;
}

}  // namespace quirls
