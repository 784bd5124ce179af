// The file picker: reading a directory for a mask and the picking window.
//
// The window's interior is 52 x 8 cells: 8 rows of 4 cells of 13 columns, 32 entries at a
// time. `top` is always a multiple of 4 and the highlighted entry is always among the 32
// shown, so a move past the visible part scrolls by exactly one row.
#include "tui/filepicker.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "tui/dialog.h"
#include "tui/window.h"

namespace quirls {

namespace {

constexpr int PickerWidth = 54, PickerHeight = 10;
constexpr int PerRow = 4, CellWidth = 13, VisibleRows = 8, Visible = PerRow * VisibleRows;
constexpr std::uint8_t PlainAttr = 0x07, HighAttr = 0x70;

bool ByteOrder(const PickerEntry& a, const PickerEntry& b) {
    if (a.directory != b.directory) return a.directory;
    if (a.directory && (a.path == ".." || b.path == "..")) return a.path == ".." && b.path != "..";
    return a.path < b.path;   // the names' own bytes
}

// What a cell shows: the name, a directory with "/" after it, cut to the 12 columns a cell
// leaves before the next one.
Text CellText(const PickerEntry& entry) {
    Text shown = entry.directory ? entry.name + "/" : entry.name;
    if (shown.size() > 12) shown = shown.substr(0, 11) + (entry.directory ? "/" : "~");
    return PadRight(shown, 12);
}

// The directory above `dir` ("/a/b/" gives "/a/"), and the name of the one left.
std::string ParentOf(const std::string& dir, std::string& left) {
    std::string d = dir;
    if (d.size() > 1 && d.back() == '/') d.pop_back();
    std::size_t slash = d.rfind('/');
    if (slash == std::string::npos) {
        left.clear();
        return dir;
    }
    left = d.substr(slash + 1);
    return d.substr(0, slash + 1);
}

class FilePicker {
public:
    explicit FilePicker(const std::string& mask) {
        std::string full = FullPath(mask);
        dir_ = DirectoryOf(full);
        pattern_ = FileNameOf(full);
        if (pattern_.empty()) pattern_ = "*";
        window_ = OpenCentredWindow(PickerWidth, PickerHeight);
        if (window_) {
            window_->SetColor(PlainAttr);
            window_->Fill(' ');
            window_->Border(SingleFrame);
        }
    }

    bool Run(std::string& chosen);

private:
    void Read(const std::string& highlight);
    void DrawEntry(int index);
    void ShowCurrentName();
    void DrawAll();
    void MoveTo(int index);
    int EntryAt(int col, int row) const;

    std::unique_ptr<Window> window_;
    std::string dir_, pattern_;
    std::vector<PickerEntry> entries_;
    int current_ = 0, top_ = 0;
};

void FilePicker::Read(const std::string& highlight) {
    if (window_) {
        window_->Fill(' ');
        window_->WriteAt(1, 1, "Reading directory...");
        Flush();
    }
    entries_ = ReadPickerEntries(dir_ + pattern_);
    current_ = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].directory && entries_[i].path == highlight) current_ = static_cast<int>(i);
    top_ = current_ / Visible * Visible;
    if (current_ - top_ >= Visible) top_ = (current_ / PerRow - VisibleRows + 1) * PerRow;
    DrawAll();
}

void FilePicker::DrawEntry(int index) {
    if (!window_ || index < top_ || index >= top_ + Visible || index >= static_cast<int>(entries_.size())) return;
    int i = index - top_;
    window_->WriteAtColor((i % PerRow) * CellWidth + 1, i / PerRow + 1, CellText(entries_[static_cast<std::size_t>(index)]),
                          index == current_ ? HighAttr : PlainAttr);
}

// Names longer than a cell are common here: the highlighted one is shown whole (as far as
// it fits) in the bottom line of the frame.
void FilePicker::ShowCurrentName() {
    if (!window_) return;
    const int row = window_->Row + window_->Height, left = window_->Col, width = window_->Width;
    for (int i = 0; i < width; ++i) PutCell(left + i, row, Cell{0xC4, PlainAttr});
    if (entries_.empty()) return;
    const PickerEntry& e = entries_[static_cast<std::size_t>(current_)];
    Text name = Text(" ") + e.name + (e.directory ? "/ " : " ");
    if (static_cast<int>(name.size()) > width) name = name.substr(name.size() - static_cast<std::size_t>(width));
    for (std::size_t i = 0; i < name.size(); ++i) PutCell(left + static_cast<int>(i), row, Cell{name[i], PlainAttr});
}

void FilePicker::DrawAll() {
    if (!window_) return;
    window_->Fill(' ');
    for (int i = top_; i < top_ + Visible && i < static_cast<int>(entries_.size()); ++i) DrawEntry(i);
    ShowCurrentName();
    HideCursor();
}

void FilePicker::MoveTo(int index) {
    if (entries_.empty()) return;
    index = std::clamp(index, 0, static_cast<int>(entries_.size()) - 1);
    int old = current_;
    current_ = index;
    if (current_ < top_) {
        while (current_ < top_) {
            top_ -= PerRow;
            if (window_) window_->ScrollDown(1);
            for (int i = top_; i < top_ + PerRow; ++i) DrawEntry(i);
        }
    } else if (current_ >= top_ + Visible) {
        while (current_ >= top_ + Visible) {
            top_ += PerRow;
            if (window_) window_->ScrollUp(1);
            for (int i = top_ + Visible - PerRow; i < top_ + Visible; ++i) DrawEntry(i);
        }
    }
    DrawEntry(old);
    DrawEntry(current_);
    ShowCurrentName();
}

int FilePicker::EntryAt(int col, int row) const {
    if (!window_) return -1;
    int x = col - window_->Col, y = row - window_->Row;
    if (x < 0 || y < 0 || x >= PerRow * CellWidth || y >= VisibleRows) return -1;
    int index = top_ + y * PerRow + x / CellWidth;
    return index < static_cast<int>(entries_.size()) ? index : -1;
}

bool FilePicker::Run(std::string& chosen) {
    Read("");
    LeftClicks = 0;
    RightClicks = 0;
    for (;;) {
        KeyText key = WaitForInput();
        if (TakeRightClick(key)) return false;
        if (key == MouseKey) {
            if (LeftClicks == 0) continue;
            // The pause lets a second click of a double click arrive before the first is
            // acted on.
            WaitMs(500);
            KeyWaiting();
            int target = EntryAt(LeftReleaseCol, LeftReleaseRow);
            bool twice = LeftClicks >= 2;
            LeftClicks = 0;
            if (target < 0) continue;
            MoveTo(target);
            if (!twice) continue;
            key = KeyEnter;
        }
        const int n = static_cast<int>(entries_.size());
        if (key == KeyRight) {
            if (current_ + 1 < n) MoveTo(current_ + 1);
        } else if (key == KeyLeft) {
            if (current_ > 0) MoveTo(current_ - 1);
        } else if (key == KeyDown || key == KeyPgDn) {
            if (current_ + PerRow < n) MoveTo(current_ + PerRow);
        } else if (key == KeyUp || key == KeyPgUp) {
            if (current_ - PerRow >= 0) MoveTo(current_ - PerRow);
        } else if (key == KeyEsc) {
            return false;
        } else if (key == KeyEnter && n > 0) {
            const PickerEntry& entry = entries_[static_cast<std::size_t>(current_)];
            if (!entry.directory) {
                chosen = dir_ + entry.path;
                return true;
            }
            std::string left;
            if (entry.name == "..") {
                dir_ = ParentOf(dir_, left);
            } else {
                dir_ += entry.path + "/";
            }
            Read(left);
        }
    }
}

}  // namespace

std::vector<PickerEntry> ReadPickerEntries(const std::string& mask) {
    std::string dir = DirectoryOf(mask), pattern = FileNameOf(mask);
    if (pattern.empty()) pattern = "*";
    std::vector<PickerEntry> result;
    // One pass over the directory serves both lists: every directory, and the files that
    // match the mask.
    std::vector<DirEntry> found;
    if (FindFiles(dir + "*", AttrDirectory | AttrReadOnly | AttrArchive, found) == DosOk) {
        for (const DirEntry& e : found) {
            if (e.attributes & AttrDirectory) {
                if (e.name == "." || (e.name == ".." && dir == "/")) continue;
                result.push_back(PickerEntry{ShowPath(e.name).shown, true, e.name});
            } else if (MatchesPattern(e.name, pattern)) {
                result.push_back(PickerEntry{ShowPath(e.name).shown, false, e.name});
            }
        }
    }
    std::sort(result.begin(), result.end(), ByteOrder);
    return result;
}

bool PickFile(const std::string& mask, std::string& chosen) {
    FilePicker picker(mask);
    return picker.Run(chosen);
}

}  // namespace quirls
