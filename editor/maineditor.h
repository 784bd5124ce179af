// MainEditor: the editor of the main screen, over the current quirl's QuirlText, with the
// Edit menu's commands: marking with the BLOCKING banner, delete, copy and paste through the
// clipboard, viewing the clipboard, writing the block to a file, importing a file at the
// cursor, inserting the date and time, and finding a text within the quirl.
//
// The command functions are what the menu items and their keys call (F10, Alt-F10,
// Ctrl-F10, Shift-F10, F5); afterwards the main loop flushes the view. Warnings go through
// the warning box; dialogs are the program's dialog boxes.
#pragma once

#include <functional>
#include <memory>

#include "editor/editor.h"
#include "editor/quirltext.h"
#include "tui/window.h"

namespace quirls {

inline const Text BlockingBanner =
    "BLOCKING: Move cursor to end of block then select Delete/Copy/Write";

// The clipboard viewer's view: a double frame around the text.
class ClipboardView : public TextView {
public:
    using TextView::TextView;
    bool Open() override;
};

class MainEditor : public Editor {
public:
    // `keyLine` is the main screen's key line, where AfterKey shows "Ins"/"Ovr" and the
    // modified mark; it may be null (nothing is shown).
    MainEditor(QuirlText* text, TextView* mainView, ScreenArea* keyLine);
    ~MainEditor() override;

    void ToggleBlock() override;
    void AfterKey() override;
    void WriteBlock() override;

    QuirlText& Quirl() { return *quirl; }

    // Starts a new text: the caller has disposed of the lines. Runs the editor's Reset and
    // `onNewText` (the current quirl settings' reset), and takes the banner away.
    void NewText();
    std::function<void()> onNewText;

    // The Edit menu.
    void MarkBlockCommand();                 // F10
    void DeleteBlockCommand();               // Alt-F10: "No block marked!" when none
    void CopyBlockCommand();                 // Ctrl-F10
    void PasteCommand();                     // Shift-F10: "Clipboard empty!" when empty
    void WriteBlockCommand();                // the file name dialog
    void ViewClipboardCommand();
    void ImportCommand();                    // F5
    void InsertNowCommand();
    void FindCommand();

    // The import with its file name already chosen (the dialog's steps 2 to 5): asks about
    // ".EXE"/".COM" names, imports at the cursor, warns on failure, remembers the name. The
    // name is the path as the file system has it.
    void ImportNamed(std::string name);

    QuirlText* quirl;
    ScreenArea* keyLine;
    std::unique_ptr<Window> banner;
    std::unique_ptr<ClipboardView> clipView;
    std::unique_ptr<Editor> clipEditor;

    // The dialogs the commands open; the program's forms by default. Tests replace them.
    // Each returns false for Esc or Cancel.
    std::function<bool(std::string& name)> askImportName;
    std::function<bool()> askImportProgram;   // "Might be a Program file, import anyway?"
    std::function<bool(std::string& name)> askWriteName;
    std::function<bool(Text& text)> askFindText;
};

// The main screen's editor, its text and view, made once by the shell: the view at row 3,
// column 1, 80 wide, ScreenRows - 3 high, in the palette's editor colours.
extern MainEditor* TheMainEditor;
extern QuirlText* TheQuirlText;
extern TextView* TheMainView;
void CreateMainEditor(ScreenArea* keyLine);
void DisposeMainEditor();
// The main view's window is closed (CloseMainView) and opened again (OpenMainView) at the
// height of the screen as it now is, with the text and the cursor kept; the clipboard view
// follows. A block being marked is ended first: its banner sits on the old last row.
void CloseMainView();
void OpenMainView();

}  // namespace quirls
