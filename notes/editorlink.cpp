// The installed editor link and the plain in-memory one.
#include "notes/editorlink.h"

namespace quirls {

namespace {
// Holds the one editor link in use, with a memory-only editor standing in while none is installed.
// The pointer is not owned, so an installed link must outlive its use.
EditorLink* installed = nullptr;
}  // namespace

EditorLink& TheEditorLink() {
    static MemoryEditor fallback;
    return installed ? *installed : fallback;
}

void SetEditorLink(EditorLink* link) { installed = link; }

bool MemoryEditor::AppendLine(const Text& line) {
    if (lines.size() >= lineLimit) return false;
    lines.push_back(line);
    return true;
}

bool MemoryEditor::IsBlank() const {
    for (const Text& line : lines)
        for (std::size_t i = 0; i < line.size(); ++i)
            if (line[i] != ' ') return false;
    return true;
}

// There is one aside slot: a second call before RestoreNewRecord overwrites the first. The lines
// are cleared after the move because a moved-from vector's content is unspecified.
void MemoryEditor::PutAsideNewRecord() {
    asideLines = std::move(lines);
    asideBodyPosition = bodyPosition;
    asideChanged = changed;
    lines.clear();
    bodyPosition = 0;
    changed = false;
}

void MemoryEditor::RestoreNewRecord() {
    lines = std::move(asideLines);
    asideLines.clear();
    bodyPosition = asideBodyPosition;
    changed = asideChanged;
}

}  // namespace quirls
