// EditorLink over MainEditor. Loading keeps ImportReserve bytes of the heap budget free:
// below that the text first gives back its unused room, and loading fails if that is not
// enough.
#include "notes/maineditorlink.h"

#include "editor/maineditor.h"
#include "platform/memory.h"
#include "platform/screen.h"

namespace quirls {

namespace {

class MainEditorLink : public EditorLink {
public:
    MainEditorLink() : aside_(80) {}

    std::size_t LineCount() const override { return static_cast<std::size_t>(Text_().LineCount()); }
    Text Line(std::size_t index) const override { return Text_().LineText(static_cast<int>(index) + 1); }
    void ClearText() override { Text_().Clear(); }
    bool AppendLine(const Text& line) override {
        if (!Text_().AppendLine(line.bytes())) return false;
        if (MaxAvail() <= ImportReserve) {
            Text_().Compact();
            if (MaxAvail() <= ImportReserve) return false;
        }
        return true;
    }
    void Compact() override { Text_().Compact(); }
    bool IsBlank() const override { return Text_().IsBlank(); }
    bool IsChanged() const override { return Text_().modified; }
    void SetChanged(bool changed) override { Text_().modified = changed; }
    std::int32_t BodyPosition() const override { return Text_().bodyPosition; }
    void SetBodyPosition(std::int32_t position) override { Text_().bodyPosition = position; }

    void PutAsideNewRecord() override {
        asideModified_ = Text_().modified;
        asideBody_ = Text_().bodyPosition;
        aside_.Clear();
        aside_.TakeLines(Text_(), 0);
        Text_().modified = false;
        Text_().bodyPosition = 0;
    }
    void RestoreNewRecord() override {
        Text_().Clear();
        Text_().TakeLines(aside_, 0);
        Text_().modified = asideModified_;
        Text_().bodyPosition = asideBody_;
    }

    void ResetView() override {
        // NewText resets cursor, marking, read-only and the view, and the buffer's state.
        const bool modified = Text_().modified;
        const std::int32_t body = Text_().bodyPosition;
        TheMainEditor->NewText();
        Text_().modified = modified;
        Text_().bodyPosition = body;
    }
    void SetReadOnly(bool readOnly) override { TheMainEditor->readOnly = readOnly; }
    void Redraw() override {
        if (!TheMainView) return;
        // Long work draws the view once a frame, all of it then; a redraw asked for when
        // the work ends is done then.
        if (!LongWorkFrame()) {
            drawPending = true;
            return;
        }
        Draw();
    }
    static void Draw() {
        drawPending = false;
        if (!TheMainView) return;
        TheMainView->MarkAll();
        TheMainEditor->Flush();
        // A save, load or step changes the text's modified state without a key: the key
        // line's "*" follows it here, not only after the next key.
        TheMainEditor->AfterKey();
        Flush();
    }
    static void DrawIfPending() {
        if (drawPending) Draw();
    }
    static inline bool drawPending = false;
    Text CursorLine() const override { return Text_().LineText(TheMainEditor->line); }
    std::size_t CursorColumn() const override { return static_cast<std::size_t>(TheMainEditor->col); }

private:
    static QuirlText& Text_() { return *TheQuirlText; }

    TextBuffer aside_;
    bool asideModified_ = false;
    std::int32_t asideBody_ = 0;
};

}  // namespace

void InstallMainEditorLink() {
    if (!TheMainEditor || !TheQuirlText) return;
    static MainEditorLink link;
    SetEditorLink(&link);
    SetLongWorkEndHook(&MainEditorLink::DrawIfPending);
}

}  // namespace quirls
