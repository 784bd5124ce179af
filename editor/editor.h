// Editor: the cursor over a TextBuffer shown by a TextView, and the editing keys.
//
// One key at a time goes through HandleKey; after every key the lines are compacted when
// the heap runs low, the AfterKey hook runs, a block being marked follows the cursor, and
// the view's cursor is put in place. Drawing is left to the caller's Flush of the view.
// The memory guard: typing and Enter are refused with a short beep unless the free heap
// exceeds `reserve`; so are they where a full text (65,535 lines) has no line for them, so
// no line ever grows past the width. The keys of one paste beep once. The shared insert/overwrite switch is InsertMode (platform/keyboard.h).
#pragma once

#include <cstdint>
#include <memory>

#include "editor/textbuffer.h"
#include "editor/textview.h"
#include "platform/keyboard.h"

namespace quirls {

// The beep of a key refused for lack of memory.
inline constexpr int MemoryBeepHz = 220;
inline constexpr int MemoryBeepMs = 20;

class Editor {
public:
    // Links buffer and view, makes the clipboard (of the buffer's width), turns InsertMode
    // on and resets. The caller keeps ownership of buffer and view.
    Editor(TextBuffer* buffer, TextView* view, std::int32_t reserve);
    virtual ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // Cursor to 1,1, marking ended, readOnly off, view reset, buffer reset (the caller has
    // disposed of the lines first).
    void Reset();
    // One key; "MK" (MouseKey) lets the mouse be followed without a key. `asText`: the key
    // came as text (IsGlyphKey on the key as read), so a glyph of 01h-1Fh or 7Fh is typed
    // rather than run as the control key of its code.
    void HandleKey(const KeyText& key, bool asText = false);
    void SyncCursor();
    // Flushes the view; false when a waiting key stopped it.
    bool Flush();

    // Marking and the block commands; DeleteBlock, CopyBlock and Paste assume the caller
    // checked that a block is marked or the clipboard holds a line.
    virtual void ToggleBlock();
    virtual void AfterKey() {}
    virtual void DeleteBlock();
    virtual void CopyBlock();
    virtual void WriteBlock() {}
    virtual void Paste();
    virtual bool FindText(const Text& text);
    void EndBlock();
    // Puts the block's text into the clipboard (replacing what it held).
    void CopyToClipboard();

    // The cursor moves; each clears atEdge first and sets it when it could not move.
    void CursorLeft();
    void CursorRight();
    void CursorUp();
    void CursorDown();
    void CursorHome();
    void CursorEnd();
    void PageDown();
    void PageUp();
    void WordLeft();
    void WordRight();

    // Editing actions of the key table (each does nothing on a readOnly editor).
    void TypeChar(unsigned char ch);
    void EnterKey();
    void Backspace();
    void DeleteKey();
    void DeleteLineKey();
    void DeleteWord();
    void TabKey();

    TextView* view;
    TextBuffer* buffer;
    std::unique_ptr<TextBuffer> clipboard;
    int line = 1, col = 1;
    std::int32_t reserve;
    bool blockMode = false;
    bool atEdge = false;
    bool readOnly = false;
    bool refused = false;   // set when a key was refused (for memory or a full text)

protected:
    bool MemoryRefused();   // beeps when the heap leaves no more than `reserve`
    // Refuses the key being handled: the short beep, once for all the keys of one paste.
    void RefuseKey();
    int LastLine() const;   // the last line the cursor may stand on (1 for an empty text)
    void FollowMouse();
    bool MouseInView() const;
    void BlockFollowsCursor(int oldStartLine, int oldEndLine);

private:
    std::uint32_t beepedPaste_ = 0;   // the paste a refusal beeped for
};

}  // namespace quirls
