// MainEditor: the Edit menu's commands over the current quirl's text.
#include "editor/maineditor.h"

#include "datafile/settings.h"
#include "platform/clock.h"
#include "platform/mouse.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "tui/datetime.h"
#include "tui/dialog.h"
#include "tui/fields.h"
#include "tui/helpfile.h"
#include "tui/palette.h"

namespace quirls {

MainEditor* TheMainEditor = nullptr;
QuirlText* TheQuirlText = nullptr;
TextView* TheMainView = nullptr;

namespace {

constexpr std::int32_t MainReserve = 10240;
constexpr std::size_t MaxTextFileName = 79;

// The file name of the import and the write, remembered between the two and across runs.
RememberedFileName& TextFile() {
    static RememberedFileName name(Settings.TextFileName, MaxTextFileName);
    return name;
}

// The file name dialogs of the import and the write: a title, "File name:" and the field.
bool AskFileName(const Text& title, std::string& name, const Text& helpKey) {
    Dialog dlg(40, 10);
    dlg.WriteAt(2, 1, title);
    dlg.WriteAt(2, 3, "File name:");
    dlg.Add(std::make_unique<FileNameField>(2, 4, name, 36, helpKey));
    return RunOkCancel(dlg);
}

bool AskProgramImport() {
    Dialog dlg(40, 7);
    dlg.WriteAt(2, 1, "Might be a Program file,");
    dlg.WriteAt(2, 2, "import anyway?");
    return RunOkCancel(dlg);
}

bool AskFind(Text& text) {
    Dialog dlg(40, 10);
    dlg.WriteAt(2, 1, "Find text within this Quirl");
    dlg.WriteAt(2, 3, "Text to find:");
    dlg.Add(std::make_unique<TextField>(2, 4, text, 36, "Ed2"_help));
    return RunOkCancel(dlg);
}

// The clipboard viewer's editor shows nothing on the key line.
class ClipboardEditor : public Editor {
public:
    using Editor::Editor;
    void AfterKey() override {}
};

}  // namespace

bool ClipboardView::Open() {
    window = OpenWindow(top, left, width, height);
    if (!window) return false;
    window->WriteThrough = true;
    window->SetColor(normalAttr);
    window->Fill(' ');
    window->Border(DoubleFrame);
    window->GotoXY(1, 1);
    return true;
}

MainEditor::MainEditor(QuirlText* text, TextView* mainView, ScreenArea* keyLine)
    : Editor(text, mainView, MainReserve), quirl(text), keyLine(keyLine) {
    clipView = std::make_unique<ClipboardView>(3, 1, ScreenCols - 1, ScreenRows - 4, PaletteAttr(PaletteEditorText), 0x07);
    clipEditor = std::make_unique<ClipboardEditor>(clipboard.get(), clipView.get(), MainReserve);
    askImportName = [](std::string& name) { return AskFileName("Import text file to cursor", name, "Ed1"_help); };
    askImportProgram = [] { return AskProgramImport(); };
    askWriteName = [](std::string& name) { return AskFileName("Write marked block to text file", name, Text()); };
    askFindText = [](Text& text) { return AskFind(text); };
}

MainEditor::~MainEditor() {
    banner.reset();
    clipEditor.reset();
    clipView.reset();
}

void MainEditor::ToggleBlock() {
    Editor::ToggleBlock();
    if (blockMode) {
        banner = OpenWindow(ScreenRows, 1, ScreenCols, 1);
        if (banner) {
            banner->SetColor(0x70);
            banner->Fill(' ');
            banner->WriteAt(2, 1, BlockingBanner);
        }
    } else if (banner) {
        banner.reset();   // the key line under it comes back
        AfterKey();
    }
}

void MainEditor::AfterKey() {
    // The banner covers the key line while a block is marked; it is brought up to date when
    // the banner closes.
    if (!keyLine || banner) return;
    std::uint16_t shape = CursorShape();
    HideCursor();
    keyLine->WriteAt(77, 1, InsertMode ? "Ins" : "Ovr");
    keyLine->WriteAt(76, 1, quirl->modified ? "*" : " ");
    SetCursorShape(shape);
}

void MainEditor::NewText() {
    Reset();
    if (onNewText) onNewText();
    banner.reset();
}

void MainEditor::MarkBlockCommand() { ToggleBlock(); }

void MainEditor::DeleteBlockCommand() {
    if (blockMode) DeleteBlock();
    else ReportWarning("No block marked!");
}

void MainEditor::CopyBlockCommand() {
    if (blockMode) CopyBlock();
    else ReportWarning("No block marked!");
}

void MainEditor::PasteCommand() {
    if (clipboard->LineCount() > 0) Paste();
    else ReportWarning("Clipboard empty!");
}

void MainEditor::WriteBlock() { WriteBlockCommand(); }

void MainEditor::WriteBlockCommand() {
    if (!blockMode) {
        ReportWarning("No block marked!");
        return;
    }
    if (buffer->blockEndLine == 0) buffer->SetBlockEnd(line, col);
    std::string name = TextFile().Get();
    if (askWriteName && askWriteName(name) && !name.empty()) {
        if (!quirl->WriteBlock(name)) ReportWarning("Failure writing ASCII file!");
        TextFile().Set(name);
    }
    EndBlock();
}

void MainEditor::ViewClipboardCommand() {
    if (!clipView->Open()) return;
    clipEditor->line = 1;
    clipEditor->col = 1;
    clipView->ResetView();
    clipView->MarkAll();
    clipEditor->SyncCursor();
    clipView->Flush();
    for (;;) {
        KeyText key = WaitForInput();
        TakeRightClick(key);
        if (key == KeyEnter || key == KeyEsc) break;
        clipEditor->HandleKey(key, IsGlyphKey(key, LastScan));
        // The editor takes the clicks inside its text; one outside is dropped here, or the
        // wait would hand it back at once and the viewer would spin until a key came.
        LeftClicks = 0;
        clipView->Flush();
    }
    if (clipEditor->blockMode) clipEditor->EndBlock();
    clipView->Close();
    SyncCursor();
}

void MainEditor::ImportCommand() {
    if (readOnly) return;
    std::string name = TextFile().Get();
    if (!askImportName || !askImportName(name)) return;
    ImportNamed(name);
}

void MainEditor::ImportNamed(std::string name) {
    if (readOnly) return;
    // Only the test is made on the upper-cased name: file names keep their case here.
    Text upper = UpperCase(Text::FromBytes(name));
    if (upper.find(Text(".EXE")) != std::string::npos || upper.find(Text(".COM")) != std::string::npos) {
        if (!askImportProgram || !askImportProgram()) return;
    }
    if (name.empty()) return;
    if (!quirl->ImportFile(name, line, col)) ReportWarning("Failure reading ASCII file!");
    TextFile().Set(name);
    // The import runs after its key went through HandleKey: the modified mark is brought
    // up to date here, not at the next key.
    AfterKey();
    SyncCursor();
}

void MainEditor::InsertNowCommand() {
    Text stamp = StampText(Now());
    for (unsigned char ch : stamp.bytes()) HandleKey(Text(1, static_cast<char>(ch)));
}

void MainEditor::FindCommand() {
    Text text;
    if (!askFindText || !askFindText(text) || text.empty()) return;
    if (!FindText(text)) {
        SyncCursor();
        ReportWarning("Could not find!");
    }
}

void CreateMainEditor(ScreenArea* keyLine) {
    DisposeMainEditor();
    TheQuirlText = new QuirlText();
    TheMainView = new TextView(3, 1, 80, ScreenRows - 3, PaletteAttr(PaletteEditorText), PaletteAttr(PaletteEditorBlock));
    TheMainEditor = new MainEditor(TheQuirlText, TheMainView, keyLine);
}

void CloseMainView() {
    if (!TheMainView) return;
    if (TheMainEditor && TheMainEditor->blockMode) TheMainEditor->EndBlock();
    TheMainView->Close();
}

void OpenMainView() {
    if (!TheMainView) return;
    TheMainView->height = ScreenRows - 3;
    if (TheMainEditor && TheMainEditor->clipView) TheMainEditor->clipView->height = ScreenRows - 4;
    TheMainView->Open();
    TheMainView->MarkAll();
    if (TheMainEditor) TheMainEditor->SyncCursor();
}

void DisposeMainEditor() {
    delete TheMainEditor;
    delete TheMainView;
    delete TheQuirlText;
    TheMainEditor = nullptr;
    TheMainView = nullptr;
    TheQuirlText = nullptr;
}

}  // namespace quirls
