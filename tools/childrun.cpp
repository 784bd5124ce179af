// The launcher's run and the shell: the screen around the child, the messages, the capture.
#include "tools/childrun.h"

#include <memory>

#include "datafile/blockfile.h"
#include "platform/report.h"
#include "editor/maineditor.h"
#include "platform/childpty.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "tui/window.h"

namespace quirls {
namespace {

constexpr std::size_t CaptureLineLength = 78;

// The screen while a child runs: cleared in grey on black, everything under it and the
// cursor given back when it closes.
class ChildScreenWindow {
public:
    ChildScreenWindow() : shape_(CursorShape()), window_(OpenWindow(1, 1, ScreenCols, ScreenRows)) {
        if (!window_) return;
        // The clock and the status line write into it, not over it.
        Register(window_.get());
        window_->SetColor(0x07);
        window_->Fill(' ');
        GotoXY(1, 1);
    }
    ~ChildScreenWindow() {
        if (window_) Unregister(window_.get());
        window_.reset();
        SetCursorShape(shape_);
    }

private:
    std::uint16_t shape_;
    std::unique_ptr<Window> window_;
};

void EndCapture(const ChildResult& result) {
    if (result.captured) PutCaptureInClipboard(result.capture);
}

}  // namespace

Text ShellBanner() {
    return Text("Shelling to DOS - type EXIT to return  (") + CaptureKeyName + " or Print: screen to clipboard)";
}

void RunProgramEntry(const ProgramEntry& entry) {
    FlushDataFile();
    ChildScreenWindow screen;
    ChildCommand command;
    command.argv = {CommandInterpreter(), "-c", PathFromText(entry.Program)};
    if (!entry.Directory.empty()) command.directory = FullPath(PathFromText(entry.Directory));
    ChildResult result = RunChild(command);
    if (result.outcome == ChildOutcome::NoSuchDirectory) {
        ReportWarning("No such directory");
        return;
    }
    EndCapture(result);
}

void RunDosShell() {
    FlushDataFile();
    ChildScreenWindow screen;
    ChildCommand command;
    command.argv = {CommandInterpreter()};
    command.banner = ToUtf8(ShellBanner()) + "\r\n";
    command.exitWordAtPrompt = true;
    ChildResult result = RunChild(command);
    EndCapture(result);
    if (result.outcome != ChildOutcome::Ran) ReportWarning("Unable to Shell");
}

std::vector<Text> CaptureLines(const std::vector<Text>& rows) {
    std::vector<Text> lines;
    lines.reserve(rows.size());
    for (const Text& row : rows) {
        Text line = row.substr(0, CaptureLineLength);
        std::size_t end = line.size();
        while (end > 0 && line[end - 1] == ' ') --end;
        line.resize(end);
        lines.push_back(std::move(line));
    }
    return lines;
}

void PutCaptureInClipboard(const std::vector<Text>& rows) {
    if (!TheMainEditor) return;
    TextBuffer& clipboard = *TheMainEditor->clipboard;
    clipboard.Reset();
    for (const Text& line : CaptureLines(rows)) clipboard.AppendLine(line.bytes());
}

}  // namespace quirls
