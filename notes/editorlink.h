// EditorLink: what quirl storage, the group and the finders need from the main editor.
//
// The notes layer never reaches into the editor's objects: the program installs one link
// that forwards to the main editor (its buffer, view and New record), and tests install a
// plain list of lines. The link holds the current quirl's text; CurrentQuirlSettings holds
// the rest of the current quirl.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/text.h"

namespace quirls {

class EditorLink {
public:
    virtual ~EditorLink() = default;

    // The text, line by line.
    virtual std::size_t LineCount() const = 0;
    virtual Text Line(std::size_t index) const = 0;
    // Empties the text (no line at all; the editor shows one empty line).
    virtual void ClearText() = 0;
    // Appends a line while loading. False when memory has run short even after the buffer
    // released its unused room: the caller then empties the text and gives up.
    virtual bool AppendLine(const Text& line) = 0;
    // Releases unused room in the lines before a save.
    virtual void Compact() = 0;
    // Every line empty or blanks only.
    virtual bool IsBlank() const = 0;

    // The unchanged mark: set by loading and saving, cleared by any edit.
    virtual bool IsChanged() const = 0;
    virtual void SetChanged(bool changed) = 0;
    // The body block the text was last loaded from or saved to (0: none).
    virtual std::int32_t BodyPosition() const = 0;
    virtual void SetBodyPosition(std::int32_t position) = 0;

    // Group mode: the New record's lines are put aside, untouched, while a member is shown,
    // and given back when the New record is shown again.
    virtual void PutAsideNewRecord() = 0;
    virtual void RestoreNewRecord() = 0;

    // The view: cursor and scroll back to the start, the read-only switch, a full redraw.
    virtual void ResetView() = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    virtual void Redraw() = 0;

    // For the word-at-cursor search: the cursor's line and its 1-based column.
    virtual Text CursorLine() const = 0;
    virtual std::size_t CursorColumn() const = 0;
};

// A link over a plain list of lines, with no view: the default until the program installs
// the main editor's, and the text of tests, the sample builder and the benchmarks.
class MemoryEditor : public EditorLink {
public:
    std::size_t LineCount() const override { return lines.size(); }
    Text Line(std::size_t index) const override { return lines[index]; }
    void ClearText() override { lines.clear(); }
    bool AppendLine(const Text& line) override;
    void Compact() override {}
    bool IsBlank() const override;
    bool IsChanged() const override { return changed; }
    void SetChanged(bool value) override { changed = value; }
    std::int32_t BodyPosition() const override { return bodyPosition; }
    void SetBodyPosition(std::int32_t position) override { bodyPosition = position; }
    void PutAsideNewRecord() override;
    void RestoreNewRecord() override;
    void ResetView() override { cursorLine = 0; cursorColumn = 1; }
    void SetReadOnly(bool value) override { readOnly = value; }
    void Redraw() override {}
    Text CursorLine() const override { return cursorLine < lines.size() ? lines[cursorLine] : Text(); }
    std::size_t CursorColumn() const override { return cursorColumn; }

    // Replaces the text as if typed: marked changed.
    void SetText(std::vector<Text> text) { lines = std::move(text); changed = true; }

    std::vector<Text> lines;
    std::vector<Text> asideLines;
    bool changed = false;
    bool readOnly = false;
    std::int32_t bodyPosition = 0;
    std::int32_t asideBodyPosition = 0;
    bool asideChanged = false;
    std::size_t cursorLine = 0;
    std::size_t cursorColumn = 1;
    // Lines beyond this many make AppendLine fail, as memory running short would.
    std::size_t lineLimit = 65535;
};

// The installed link; tests and the shell set it before the group is used.
EditorLink& TheEditorLink();
void SetEditorLink(EditorLink* link);  // null: a MemoryEditor of its own

}  // namespace quirls
