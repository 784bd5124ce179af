// Editor: the cursor, the key table, the memory guard and mouse following.
//
// The cursor line is at most LastLine() (line 1 of an empty text, which the first typed
// character creates); the column runs from 1 and may lie beyond the end of its line.
#include "editor/editor.h"

#include <algorithm>

#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/sound.h"

namespace quirls {

namespace {

// Ctrl-letter characters of the key table.
constexpr unsigned char CtrlA = 1, CtrlC = 3, CtrlD = 4, CtrlE = 5, CtrlF = 6, CtrlG = 7;
constexpr unsigned char BackspaceChar = 8, TabChar = 9, EnterChar = 13, CtrlR = 18, CtrlS = 19;
constexpr unsigned char CtrlT = 20, CtrlV = 22, CtrlX = 24, CtrlY = 25, EscChar = 27;
constexpr unsigned char CtrlBackspace = 127;

}  // namespace

Editor::Editor(TextBuffer* buffer, TextView* view, std::int32_t reserve)
    : view(view), buffer(buffer), clipboard(std::make_unique<TextBuffer>(buffer->Width())), reserve(reserve) {
    buffer->view = view;
    if (view) view->buffer = buffer;
    InsertMode = true;
    Reset();
}

Editor::~Editor() {
    if (buffer->view == view) buffer->view = nullptr;
}

void Editor::Reset() {
    line = 1;
    col = 1;
    if (blockMode) ToggleBlock();
    readOnly = false;
    if (view) view->ResetView();
    buffer->Reset();
}

bool Editor::Flush() { return view ? view->Flush() : true; }

void Editor::SyncCursor() {
    if (view) view->ScrollTo(line, col);
}

int Editor::LastLine() const { return std::max(buffer->LineCount(), 1); }

bool Editor::MemoryRefused() {
    if (MemAvail() > reserve) return false;
    RefuseKey();
    return true;
}

void Editor::RefuseKey() {
    refused = true;
    // One beep for a whole paste: a refusal repeats for every key that follows in it.
    if (LastPaste == 0 || LastPaste != beepedPaste_) Beep(MemoryBeepHz, MemoryBeepMs);
    beepedPaste_ = LastPaste;
}

// --- The key table -----------------------------------------------------------------------

void Editor::HandleKey(const KeyText& key, bool asText) {
    int oldStart = buffer->blockStartLine, oldEnd = buffer->blockEndLine;
    bool ordinary = key.size() == 1;
    unsigned char ch = ordinary ? key[0] : 0;
    bool glyph = asText && ordinary && ch != 0 && (ch < 32 || ch == CtrlBackspace);
    if (ordinary && ch == EscChar && blockMode && !glyph) EndBlock();

    if ((MouseLeftDown || LeftClicks > 0) && MouseInView()) {
        FollowMouse();
    } else if (glyph) {
        TypeChar(ch);
    } else if (ordinary) {
        // Ctrl-Backspace (127) deletes a word rather than typing the house glyph.
        if (ch >= 32 && ch <= 254 && ch != CtrlBackspace) TypeChar(ch);
        else switch (ch) {
            case BackspaceChar: Backspace(); break;
            case CtrlV: InsertMode = !InsertMode; break;
            case CtrlS: CursorLeft(); break;
            case CtrlD: CursorRight(); break;
            case CtrlE: CursorUp(); break;
            case CtrlX: CursorDown(); break;
            case CtrlG: DeleteKey(); break;
            case EnterChar: EnterKey(); break;
            case CtrlF: WordRight(); break;
            case CtrlA: WordLeft(); break;
            case CtrlC: PageDown(); break;
            case CtrlR: PageUp(); break;
            case CtrlY: DeleteLineKey(); break;
            case TabChar: TabKey(); break;
            case CtrlT: case CtrlBackspace: DeleteWord(); break;
            default: break;
        }
    } else if (IsExtended(key)) {
        switch (key[1]) {
            case ScanIns: InsertMode = !InsertMode; break;
            case ScanLeft: CursorLeft(); break;
            case ScanRight: CursorRight(); break;
            case ScanUp: CursorUp(); break;
            case ScanDown: CursorDown(); break;
            case ScanDel: DeleteKey(); break;
            case ScanEnd: CursorEnd(); break;
            case ScanHome: CursorHome(); break;
            case ScanCtrlRight: WordRight(); break;
            case ScanCtrlLeft: WordLeft(); break;
            case ScanPgDn: PageDown(); break;
            case ScanPgUp: PageUp(); break;
            case ScanCtrlEnd: atEdge = false; line = LastLine(); break;
            case ScanCtrlHome: atEdge = false; line = 1; break;
            default: break;
        }
    }

    if (MemAvail() < 2 * reserve) buffer->Compact(&KeyWaiting);
    AfterKey();
    if (blockMode) BlockFollowsCursor(oldStart, oldEnd);
    SyncCursor();
}

void Editor::BlockFollowsCursor(int oldStartLine, int oldEndLine) {
    buffer->SetBlockEnd(line, col);
    if (!view) return;
    // Redraw what the block covered before and covers now, so a block that shrank leaves no
    // highlighted lines behind.
    int first = buffer->blockStartLine;
    int last = std::max(buffer->blockEndLine, line + 1);
    if (oldStartLine > 0) first = std::min(first, oldStartLine);
    last = std::max(last, oldEndLine);
    view->MarkRange(first, 1, last);
}

// --- Typing and deleting -----------------------------------------------------------------

void Editor::TypeChar(unsigned char ch) {
    if (readOnly || MemoryRefused()) return;
    char c = static_cast<char>(ch);
    // A full buffer has no line for a wrap to carry a word into: the character is then
    // refused and the text stays as it was.
    bool typed;
    if (InsertMode) {
        typed = buffer->InsertText(Text(1, c), 1, line, col);
    } else {
        bool wasModified = buffer->modified;
        std::vector<std::string> before;
        if (buffer->Full()) before = buffer->ParagraphFrom(line);
        buffer->OverwriteChar(c, line, col);
        typed = buffer->Wrap(line);
        if (!typed && buffer->Full()) {
            buffer->PutBackParagraph(line, before);
            buffer->modified = wasModified;
        }
    }
    if (!typed) {
        RefuseKey();
        return;
    }
    if (buffer->LineLength(line) < col && line < buffer->LineCount()) {
        // The character went over to the next line with the word it ends.
        col -= buffer->LineLength(line);
        ++line;
    } else if (view) {
        view->MarkLine(line, col, buffer->Width());
    }
    ++col;
    if (col > buffer->Width() && line < buffer->LineCount()) {
        ++line;
        col = 1;
    }
}

void Editor::EnterKey() {
    if (MemoryRefused()) return;
    if (!readOnly) {
        // A full buffer takes no more lines: refused with the beep.
        if (InsertMode) {
            if (!buffer->SplitLine(line, col)) return RefuseKey();
            if (view) view->MarkRange(line, 1, buffer->LineCount());
        }
        if (line >= buffer->LineCount() && !buffer->InsertLineAfter(line)) return RefuseKey();
    }
    atEdge = false;
    if (line < buffer->LineCount()) ++line;
    else atEdge = true;
    col = 1;
}

void Editor::Backspace() {
    if (readOnly) return;
    if (col == 1) {
        if (line == 1) return;
        --line;
        CursorEnd();
        buffer->JoinLines(line, line + 1);
        return;
    }
    --col;
    buffer->DeleteChar(line, col);
    if (view) view->MarkLine(line, col, buffer->Width());
}

void Editor::DeleteKey() {
    if (readOnly) return;
    if (buffer->LineLength(line) < col) {
        // Joins the next line at the cursor; at the end of the last line there is none.
        CursorRight();
        if (!atEdge) Backspace();
        return;
    }
    buffer->DeleteChar(line, col);
    if (view) view->MarkLine(line, col, buffer->Width());
}

void Editor::DeleteLineKey() {
    if (readOnly) return;
    col = 1;
    buffer->DeleteToEnd(line, 1);
    if (view) view->MarkLine(line, 1, buffer->Width());
    CursorRight();
    Backspace();
}

void Editor::DeleteWord() {
    if (readOnly) return;
    if (col > 1 && IsWordChar(buffer->CharAt(line, col - 1))) {
        int wordLine = line;
        WordLeft();
        if (line != wordLine) {
            line = wordLine;
            col = 1;
        }
    }
    DeleteKey();
    while (buffer->LineLength(line) > 0 && col <= buffer->LineLength(line) && IsWordChar(buffer->CharAt(line, col)))
        DeleteKey();
    DeleteKey();
}

void Editor::TabKey() {
    if (col >= buffer->Width() - 9) return;
    // Each step must move the cursor: a refused blank or a Right at the edge ends the Tab.
    for (int step = 0; step < 8; ++step) {
        int oldLine = line, oldCol = col;
        if (InsertMode) TypeChar(' ');
        else CursorRight();
        if (line == oldLine && col == oldCol) return;
        if ((col - 1) % 8 == 0) return;
    }
}

// --- Cursor moves ------------------------------------------------------------------------

void Editor::CursorLeft() {
    atEdge = false;
    if (col >= 2) {
        --col;
    } else if (line >= 2) {
        --line;
        CursorEnd();
    } else {
        atEdge = true;
    }
}

void Editor::CursorRight() {
    atEdge = false;
    if (buffer->LineLength(line) < col) {
        if (line < buffer->LineCount()) {
            ++line;
            col = 1;
        } else {
            atEdge = true;
        }
    } else {
        ++col;
    }
}

void Editor::CursorUp() {
    atEdge = false;
    if (line > 1) --line;
    else atEdge = true;
}

void Editor::CursorDown() {
    atEdge = false;
    if (line < LastLine()) ++line;
    else atEdge = true;
}

void Editor::CursorHome() { atEdge = false; col = 1; }

void Editor::CursorEnd() {
    atEdge = false;
    col = std::min(buffer->LineLength(line) + 1, buffer->Width());
}

void Editor::PageDown() {
    atEdge = false;
    int rows = view ? view->VisibleRows() : 0;
    if (line >= LastLine()) atEdge = true;
    line = std::min(line + std::max(rows - 2, 1), LastLine());
}

void Editor::PageUp() {
    atEdge = false;
    int rows = view ? view->VisibleRows() : 0;
    if (line <= 1) atEdge = true;
    line = std::max(line - std::max(rows - 2, 1), 1);
}

void Editor::WordRight() {
    while (buffer->CharAt(line, col) != ' ') {
        CursorRight();
        if (atEdge) return;
    }
    while (buffer->CharAt(line, col) == ' ') {
        CursorRight();
        if (atEdge) return;
    }
}

void Editor::WordLeft() {
    do {
        CursorLeft();
        if (atEdge) return;
    } while (buffer->CharAt(line, col) == ' ');
    while (buffer->CharAt(line, col) != ' ') {
        CursorLeft();
        if (atEdge) return;
    }
    if (buffer->CharAt(line, col) == ' ') CursorRight();
}

// --- The mouse ---------------------------------------------------------------------------

bool Editor::MouseInView() const {
    if (!view || !view->window) return false;
    const Window& w = *view->window;
    return MouseCol >= w.Col && MouseCol < w.Col + w.Width && MouseRow >= w.Row && MouseRow < w.Row + w.Height;
}

void Editor::FollowMouse() {
    // Repeats while the button is held, so dragging moves the cursor (and a block's end).
    for (;;) {
        const Window& w = *view->window;
        int targetLine = view->vTop + (MouseRow - w.Row + 1);
        int targetCol = view->hOffset + (MouseCol - w.Col + 1);
        int newLine = std::clamp(targetLine, 1, LastLine());
        // Past the end of its line the cursor stops just after the last character.
        int newCol = std::clamp(targetCol, 1, std::min(buffer->LineLength(newLine) + 1, buffer->Width()));
        LeftClicks = 0;
        if (newLine != line || newCol != col) {
            int oldStart = buffer->blockStartLine, oldEnd = buffer->blockEndLine;
            line = newLine;
            col = newCol;
            if (blockMode) BlockFollowsCursor(oldStart, oldEnd);
            SyncCursor();
            Flush();
        }
        if (!MouseLeftDown || KeyWaiting()) break;
        GiveTimeSlice();
        if (!MouseInView()) break;
    }
    LeftClicks = 0;
}

// --- Marking and the block commands ------------------------------------------------------

void Editor::ToggleBlock() {
    blockMode = !blockMode;
    if (blockMode) {
        buffer->SetBlockStart(line, col);
    } else {
        if (view) view->MarkAll();
        buffer->blockStartLine = 0;
    }
}

void Editor::EndBlock() {
    if (blockMode) ToggleBlock();
    buffer->blockStartLine = 0;
}

void Editor::CopyToClipboard() {
    // A block whose end has not followed a key yet ends at the cursor.
    if (buffer->blockEndLine == 0) buffer->SetBlockEnd(line, col);
    const int sl = buffer->blockStartLine, sc = buffer->blockStartCol;
    const int el = buffer->blockEndLine, ec = buffer->blockEndCol;
    clipboard->Reset();
    auto part = [this](int l, int from, int count) {
        std::string_view chars = buffer->LineChars(l);
        std::size_t start = std::min<std::size_t>(std::max(from, 1) - 1, chars.size());
        std::size_t n = count < 0 ? std::string_view::npos : static_cast<std::size_t>(count);
        return Text::FromBytes(chars.substr(start, n));
    };
    auto put = [this](const Text& text) {
        if (clipboard->LineCount() < MaxLineCount) clipboard->InsertText(text, 1, clipboard->LineCount() + 1, 1);
    };
    if (sl == el) {
        put(part(sl, sc, std::max(ec - sc, 0)));
        return;
    }
    put(part(sl, sc, -1));
    for (int l = sl + 1; l < el; ++l) put(buffer->LineText(l));
    put(part(el, 1, ec));
}

void Editor::CopyBlock() {
    CopyToClipboard();
    line = std::max(buffer->blockStartLine, 1);
    col = std::max(buffer->blockStartCol, 1);
    EndBlock();
    // The commands run outside HandleKey: the view follows the cursor to the block's start
    // now, not at the next key (the start may lie above the window).
    SyncCursor();
}

void Editor::DeleteBlock() {
    CopyToClipboard();
    const int sl = buffer->blockStartLine, sc = buffer->blockStartCol;
    const int el = buffer->blockEndLine, ec = buffer->blockEndCol;
    if (!readOnly) {
        if (sl == el) {
            buffer->DeleteChars(sl, sc, ec - sc);
        } else {
            buffer->DeleteChars(el, 1, ec);
            for (int l = el - 1; l > sl; --l) buffer->DeleteLine(l);
            buffer->DeleteToEnd(sl, sc);
        }
    }
    if (view) view->MarkAll();
    line = std::max(sl, 1);
    col = std::max(sc, 1);
    EndBlock();
    SyncCursor();
}

void Editor::Paste() {
    if (clipboard->LineCount() == 0 || readOnly) return;
    // The first character refused (for memory, or a full text) ends the paste with one beep.
    refused = false;
    for (int l = 1; l <= clipboard->LineCount() && !refused; ++l) {
        for (unsigned char ch : clipboard->LineChars(l)) {
            // Characters that are also editing keys (the glyphs below 20h, 7Fh) are typed as
            // text: a pasted line must never delete or move anything.
            if (ch >= 32 && ch <= 254 && ch != CtrlBackspace) HandleKey(Text(1, static_cast<char>(ch)));
            else TypeChar(ch);
            if (refused) break;
        }
        if (!refused) HandleKey(Text(1, static_cast<char>(EnterChar)));
        Flush();
    }
}

bool Editor::FindText(const Text& text) {
    Text wanted = UpperCase(text);
    bool found = false;
    for (int l = line; l <= buffer->LineCount(); ++l) {
        std::size_t at = UpperCase(buffer->LineText(l)).find(wanted);
        if (at != std::string::npos) {
            line = l;
            col = static_cast<int>(at) + 1;
            found = true;
            break;
        }
    }
    if (!found) line = LastLine();
    SyncCursor();
    Flush();
    return found;
}

}  // namespace quirls
