// Dialog fields: drawing, editing and restoring each kind.
//
// Fields draw at absolute screen positions in the console attribute the dialog set (text
// inputs in 07h); a field's hit rectangle is set by its Draw, so a field that has not been
// drawn takes no clicks. A leaving key is returned to the dialog's loop untouched; a click
// outside the field leaves it with MouseKey and the click still pending for the loop.
#include "tui/fields.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/files.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "tui/datepicker.h"
#include "tui/dialog.h"
#include "tui/filepicker.h"

namespace quirls {

namespace {

// Code 7 is a visible bullet in the CP437 character set that the screen cells use, not a bell;
// ChoiceField puts it between the parentheses of the chosen item.
constexpr unsigned char Bullet = 7;
constexpr std::uint8_t HotAttr = 0x0F;
constexpr std::uint8_t InputAttr = 0x07;

void PutText(int col, int row, const Text& text, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i) PutCell(col + static_cast<int>(i), row, Cell{text[i], attr});
}

// With a width of 10, item 2 is characters 20 to 29. The last slot may come back shorter than the
// width, and an index past the packed text gives an empty text instead of a substr beyond its end.
Text Slot(const Text& items, int index, int width) {
    std::size_t from = static_cast<std::size_t>(index) * static_cast<std::size_t>(width);
    if (from >= items.size()) return Text();
    return items.substr(from, static_cast<std::size_t>(width));
}

bool IsOneOf(const KeyText& key, std::initializer_list<const KeyText*> keys) {
    for (const KeyText* k : keys)
        if (key == *k) return true;
    return false;
}

// The input loop of a field edited by single keys and clicks: `clicked` runs for a click
// inside the field, `typed` for any other key and answers whether the key leaves the field.
// A right click or a click outside the field leaves it too; F1 shows the field's help.
void EditByKeysAndClicks(const DialogField& field, KeyText& key, const std::function<void()>& clicked,
                         const std::function<bool(const KeyText&)>& typed) {
    for (;;) {
        key = WaitForInput();
        if (TakeRightClick(key)) return;
        if (key == MouseKey) {
            // MouseKey without a pending click is a mouse movement with the button held, which
            // means nothing to these fields.
            if (LeftClicks == 0) continue;
            // LeftClicks stays set on this way out, so the dialog's loop can still find the field
            // that was clicked.
            if (!field.Hit(LeftReleaseCol, LeftReleaseRow)) return;
            // The click is taken before the handler runs; left pending, it would come back as a
            // new MouseKey and act twice.
            LeftClicks = 0;
            clicked();
        } else if (key == KeyF1) {
            ShowFieldHelp(field.helpKey);
        } else if (typed(key)) {
            return;
        }
    }
}

// A control key arrives as one character with the code of its letter minus 64: for 'D', 68 - 64 =
// 4.
bool IsCtrl(const KeyText& key, char letter) { return key.size() == 1 && key[0] == letter - '@'; }

// Meant for the real path bytes, not the shown text, where "?" may merely stand for a letter CP437
// lacks.
bool HasWildcard(const std::string& path) { return path.find_first_of("*?") != std::string::npos; }

// A path that names a directory ("/", "~/" or ending in "/") gets the match-all mask.
std::string WithMask(std::string path) {
    if (!path.empty() && path.back() == '/') path += '*';
    return path;
}

}  // namespace

// --- CheckBox -----------------------------------------------------------------------------

CheckBox::CheckBox(int x, int y, std::uint8_t& variable, const Text& label, const Text& helpKey)
    : DialogField(x, y, helpKey), initial_(variable), variable_(&variable), label_(label) {}

void CheckBox::Draw() {
    // The mark and the two blanks take five columns, so the label starts at x + 5.
    Text mark = Text("[") + (*variable_ ? 'X' : ' ') + "]  " + label_;
    PutText(x, y, mark, TextAttr);
    hitLeft = x;
    hitTop = hitBottom = y;
    hitRight = x + static_cast<int>(label_.size()) + 5;
    // The cursor rests on the mark between the brackets, the one character that changes.
    GotoXY(x + 1, y);
    RestoreCursor();
}

void CheckBox::Toggle() {
    *variable_ = *variable_ ? 0 : 1;
    Draw();
}

void CheckBox::Edit(KeyText& key) {
    EditByKeysAndClicks(*this, key, [this] { Toggle(); }, [this](const KeyText& typed) {
        if (typed == " " || typed == "x" || typed == "X") Toggle();
        // The toggling keys are not in this list, so the focus stays after a toggle. Left and
        // Right leave here because a check box has no use for them.
        return IsOneOf(typed, {&KeyEnter, &KeyEsc, &KeyTab, &KeyShiftTab, &KeyUp, &KeyDown, &KeyLeft, &KeyRight});
    });
}

// --- ChoiceField --------------------------------------------------------------------------

ChoiceField::ChoiceField(int x, int y, int columns, std::uint8_t& variable, int count, const Text& items,
                         int itemWidth, const Text& helpKey)
    : DialogField(x, y, helpKey),
      columns_(std::max(columns, 1)),
      initial_(variable),
      variable_(&variable),
      count_(count),
      items_(items),
      itemWidth_(itemWidth) {}

void ChoiceField::Draw() {
    // The four extra columns hold "(", the mark, ")" and a blank. Edit divides by the same width
    // to find the clicked item, so both must change together.
    const int cell = itemWidth_ + 4;
    for (int i = 0; i < count_; ++i) {
        Text text = Text("(") + static_cast<char>(i == *variable_ ? Bullet : ' ') + ") " + Slot(items_, i, itemWidth_);
        // Items fill row by row: with two columns and an item width of 10, item 3 is drawn at x +
        // 14, y + 1.
        PutText(x + (i % columns_) * cell, y + i / columns_, text, TextAttr);
    }
    hitLeft = x;
    hitTop = y;
    hitRight = x + columns_ * cell + 1;
    // Rounds up to whole rows: five items in two columns give (5 - 1) / 2 = 2, so the rows are y
    // to y + 2.
    hitBottom = y + (count_ - 1) / columns_;
    GotoXY(x + (*variable_ % columns_) * cell + 1, y + *variable_ / columns_);
    RestoreCursor();
}

void ChoiceField::Edit(KeyText& key) {
    auto clicked = [this] {
        // The reverse of the placing in Draw: with two columns of 14 cells, a click at x + 15, y +
        // 1 gives 1 * 2 + 15 / 14 = 3.
        int index = (LeftReleaseRow - y) * columns_ + (LeftReleaseCol - x) / (itemWidth_ + 4);
        *variable_ = static_cast<std::uint8_t>(index < count_ ? index : 0);
        Draw();
    };
    EditByKeysAndClicks(*this, key, clicked, [this](const KeyText& typed) {
        // Blank steps to the next item and from the last one back to the first.
        if (typed == " ") {
            *variable_ = static_cast<std::uint8_t>(*variable_ + 1 < count_ ? *variable_ + 1 : 0);
            Draw();
        }
        // Left and Right are missing here, unlike in a check box: they neither move the choice nor
        // leave the field.
        return IsOneOf(typed, {&KeyEnter, &KeyEsc, &KeyTab, &KeyShiftTab, &KeyUp, &KeyDown});
    });
}

// --- ButtonBar ----------------------------------------------------------------------------

ButtonBar::ButtonBar(int x, int y, std::uint8_t& variable, int count, const Text& items, int itemWidth,
                     const Text& helpKey)
    : DialogField(x, y, helpKey), variable_(&variable), items_(items), itemWidth_(itemWidth), count_(count) {
    // Position i of hotLetters_ belongs to button i, which is how Edit turns a found letter into
    // an index. A blank slot therefore still adds a ' ' to keep the later letters in place.
    // Buttons after the tenth get no letter, and of two equal letters the first button wins.
    for (int i = 0; i < count_ && hotLetters_.size() < 10; ++i) {
        Text slot = Slot(items_, i, itemWidth_);
        char hot = ' ';
        for (std::size_t c = 0; c < slot.size(); ++c)
            if (slot[c] != ' ') {
                // Stored in upper case because Edit raises the typed key the same way before
                // searching.
                hot = static_cast<char>(UpCase(slot[c]));
                break;
            }
        hotLetters_ += hot;
    }
}

void ButtonBar::Draw() {
    // The item, two frame columns and a gap of two: with an item width of 8 and x = 5, the second
    // button starts at column 17.
    const int cell = itemWidth_ + 4;
    for (int i = 0; i < count_; ++i) {
        const Text& frame = i == *variable_ ? DoubleFrame : SingleFrame;
        int left = x + i * cell;
        // The frame texts hold eight characters in this order: top left, top, top right, left
        // side, right side, bottom left, bottom, bottom right.
        Text top = Text(1, static_cast<char>(frame[0])) + Text(static_cast<std::size_t>(itemWidth_), static_cast<char>(frame[1])) +
                   static_cast<char>(frame[2]);
        Text bottom = Text(1, static_cast<char>(frame[5])) + Text(static_cast<std::size_t>(itemWidth_), static_cast<char>(frame[6])) +
                      static_cast<char>(frame[7]);
        PutText(left, y, top, TextAttr);
        PutText(left, y + 2, bottom, TextAttr);
        PutCell(left, y + 1, Cell{frame[3], TextAttr});
        PutCell(left + itemWidth_ + 1, y + 1, Cell{frame[4], TextAttr});
        // The last slot may be short; padding it makes every index of the loop below valid and
        // blanks the rest of the button.
        Text slot = PadRight(Slot(items_, i, itemWidth_), static_cast<std::size_t>(itemWidth_));
        bool hotDone = false;
        for (int c = 0; c < itemWidth_; ++c) {
            unsigned char ch = slot[static_cast<std::size_t>(c)];
            bool hot = !hotDone && ch != ' ';
            if (hot) hotDone = true;
            PutCell(left + 1 + c, y + 1, Cell{ch, hot ? HotAttr : TextAttr});
        }
    }
    hitLeft = x;
    hitTop = y;
    // The right edge of the last button: two buttons of item width 8 at x = 5 end at 5 + 24 - 3 =
    // 26, which is 17 + 9.
    hitRight = x + count_ * cell - 3;
    hitBottom = y + 3;
    GotoXY(x + *variable_ * cell + itemWidth_ / 2 + 1, y + 1);
    RestoreCursor();
}

void ButtonBar::Choose(int index) {
    *variable_ = static_cast<std::uint8_t>(index);
    Draw();
}

void ButtonBar::Edit(KeyText& key) {
    // The key that brought the focus decides the start: coming backwards selects the last button,
    // anything else the first. Whatever the variable held before is overwritten.
    Choose(IsOneOf(key, {&KeyShiftTab, &KeyUp, &KeyLeft}) ? count_ - 1 : 0);
    for (;;) {
        key = WaitForInput();
        if (TakeRightClick(key)) break;
        if (key == KeyTab || key == KeyRight) {
            if (*variable_ + 1 < count_) {
                Choose(*variable_ + 1);
                continue;
            }
            // On the last button Tab leaves the bar, while Right falls through to the test at the
            // end of the loop, which does not list it, and so stays.
            if (key == KeyTab) break;
        } else if (key == KeyShiftTab || key == KeyLeft) {
            if (*variable_ > 0) {
                Choose(*variable_ - 1);
                continue;
            }
            if (key == KeyShiftTab) break;
        } else if (key == MouseKey) {
            if (LeftClicks == 0) continue;
            if (Hit(LeftReleaseCol, LeftReleaseRow)) {
                // Integer division gives the gap after a button to that button: with 12 columns
                // per button, x + 11 still chooses button 0.
                int index = std::min((LeftReleaseCol - x) / (itemWidth_ + 4), count_ - 1);
                LeftClicks = 0;
                Choose(index);
                key = KeyEnter;
                return;
            }
            // Unlike the other fields, the bar takes a click outside itself, so the mouse cannot
            // move the focus from here to another field. With a single button such a click counts
            // as pressing it; with more it is refused with a beep and the loop goes on.
            LeftClicks = 0;
            if (count_ == 1) {
                Choose(0);
                key = KeyEnter;
                return;
            }
            RefuseBeep();
        } else if (key.size() == 1 && key != KeyEnter && key != KeyEsc && key != KeyTab) {
            std::size_t hot = hotLetters_.find(static_cast<char>(UpCase(key[0])));
            // The ' ' placeholders of blank slots must not match, or the space bar would press an
            // empty button.
            if (key[0] != ' ' && hot != std::string::npos) {
                Choose(static_cast<int>(hot));
                key = KeyEnter;
                return;
            }
        } else if (key == KeyF1) {
            ShowFieldHelp(helpKey);
        }
        if (IsOneOf(key, {&KeyEnter, &KeyEsc, &KeyTab, &KeyShiftTab, &KeyUp, &KeyDown})) break;
    }
    // Only Enter confirms the chosen button. Any other way out, a right click turned into Esc
    // included, puts the bar back on its first button.
    if (key != KeyEnter) Choose(0);
}

// --- TextField ----------------------------------------------------------------------------

TextField::TextField(int x, int y, Text& variable, int maxLength, const Text& helpKey)
    : DialogField(x, y, helpKey), initial_(variable), variable_(&variable), maxLength_(maxLength) {}

void TextField::Draw() {
    HideCursor();
    const Text& text = *variable_;
    const int len = static_cast<int>(text.size());
    // The variable can be changed from outside or shortened between draws, so the cursor is
    // brought back to 1 up to len + 1, the place after the last character.
    if (cursor_ > len + 1) cursor_ = len + 1;
    if (cursor_ < 1) cursor_ = 1;
    // A text longer than the field (a path made full, or picked) shows the part around the
    // cursor; a text that fits is always shown from its first character.
    if (len <= maxLength_) {
        first_ = 0;
    } else {
        // Scrolls just far enough to show the cursor. With 10 columns, a length of 25 and the
        // cursor at 18, first_ goes from 0 to 8 and the cursor stands in the last column. The
        // clamp allows at most 25 + 1 - 10 = 16, which leaves one blank column for a cursor at 26.
        if (cursor_ - 1 < first_) first_ = cursor_ - 1;
        if (cursor_ - first_ > maxLength_) first_ = cursor_ - maxLength_;
        first_ = std::clamp(first_, 0, len + 1 - maxLength_);
    }
    Text shown = text.substr(static_cast<std::size_t>(first_), static_cast<std::size_t>(maxLength_));
    PutText(x, y, PadRight(shown, static_cast<std::size_t>(maxLength_)), InputAttr);
    hitLeft = x;
    hitTop = hitBottom = y;
    // One column more than the text, because the cursor stands there when the field is exactly
    // full.
    hitRight = x + maxLength_;
    GotoXY(x + std::min(cursor_ - first_, maxLength_ + 1) - 1, y);
    RestoreCursor();
}

void TextField::Restore() { *variable_ = initial_; }

// Checks no length; Edit tests the limit before it calls. FileNameField overrides this and
// EraseChars to keep the real bytes in step, so Edit must not change the text directly.
void TextField::PutChar(std::size_t at, char c, bool insert) {
    Text& text = *variable_;
    if (insert) text.insert(at, Text(1, c));
    else if (at < text.size()) text.at(at) = c;
    else text += c;
}

void TextField::EraseChars(std::size_t at, std::size_t count) { variable_->erase(at, count); }

void TextField::Edit(KeyText& key) {
    for (;;) {
        key = WaitForInput();
        if (TakeRightClick(key)) return;
        // The hook may rewrite the text and the cursor, so the text and its length are read after
        // it. An emptied key means the hook has dealt with it, drawing included.
        KeyHook(key);
        if (key.empty()) continue;
        Text& text = *variable_;
        const int len = static_cast<int>(text.size());
        // Assumed true, so a branch that alters nothing visible has to clear it to avoid a redraw.
        bool changed = true;
        // What is typed: a character from 32 to 253, a glyph of 01h-1Fh or 7Fh that came as
        // text; in a paste a tab is a blank and a line end nothing, so a paste leaves no field.
        int typed = -1;
        if (IsGlyphKey(key, LastScan) || (key.size() == 1 && key[0] >= 32 && key[0] <= 253)) typed = key[0];
        else if (LastPaste != 0 && key == KeyTab) typed = ' ';
        else if (LastPaste != 0 && key == KeyEnter) continue;
        if (typed >= 0) {
            const char c = static_cast<char>(typed);
            // A path may be longer than the field shows; any other text stops at the field.
            const int limit = fileName_ ? static_cast<int>(MaxTextLength) : maxLength_;
            if (!InsertMode) {
                // Overwriting inside the text does not lengthen it and needs no limit. At the end
                // the character is appended while the cursor is within the limit: with a limit of
                // 12 and 12 characters the cursor is at 13 and the key is dropped.
                if (cursor_ <= len) {
                    PutChar(static_cast<std::size_t>(cursor_ - 1), c, false);
                    ++cursor_;
                } else if (cursor_ <= limit) {
                    PutChar(static_cast<std::size_t>(len), c, false);
                    ++cursor_;
                }
            } else if (len < limit) {
                PutChar(static_cast<std::size_t>(cursor_ - 1), c, true);
                ++cursor_;
            }
        } else if (key == KeyF1) {
            ShowFieldHelp(helpKey);
            changed = false;
        } else if (key == MouseKey) {
            if (LeftClicks == 0) {
                // While the button is held the cursor follows the mouse, but only over characters
                // that are shown.
                if (MouseLeftDown && MouseRow == y && MouseCol >= x && MouseCol <= x + std::min(len - first_, maxLength_) - 1)
                    cursor_ = MouseCol - x + 1 + first_;
                else changed = false;
            } else {
                if (!Hit(LeftReleaseCol, LeftReleaseRow)) return;
                // The click count covers two clicks read together, the series start two clicks
                // read separately. The clicks stay pending on this return; FileNameField::Edit
                // clears them along with doubleClick_.
                if (fileName_ && (LeftClicks >= 2 || LeftSeriesStart == clickSeries_)) {
                    clickSeries_ = -1;
                    doubleClick_ = true;
                    return;
                }
                clickSeries_ = LeftSeriesStart;
                LeftClicks = 0;
                // Turns a column into a 1-based position: with x = 10 and first_ = 8, a click in
                // column 13 is character 12. A click beyond the text puts the cursor after its
                // end.
                cursor_ = std::min(LeftReleaseCol - x + 1 + first_, len + 1);
            }
        } else if (key == KeyRight || IsCtrl(key, 'D')) {
            if (cursor_ < len) ++cursor_;
        } else if (key == KeyLeft || IsCtrl(key, 'S')) {
            if (cursor_ > 1) --cursor_;
        } else if (key == KeyEnd) {
            cursor_ = len + 1;
        } else if (key == KeyHome) {
            cursor_ = 1;
        } else if (key == KeyBackspace) {
            if (cursor_ > 1 && cursor_ <= len + 1) {
                // The cursor counts from 1 and the text from 0, so the character before a cursor
                // at 5 has index 3.
                EraseChars(static_cast<std::size_t>(cursor_ - 2), 1);
                --cursor_;
            }
        } else if (key == KeyDel || IsCtrl(key, 'G')) {
            if (cursor_ <= len) EraseChars(static_cast<std::size_t>(cursor_ - 1), 1);
        } else if (IsCtrl(key, 'Y')) {
            if (cursor_ <= len) EraseChars(static_cast<std::size_t>(cursor_ - 1), std::string::npos);
        } else if (key == KeyIns) {
            // The mode is shared, so the change stays in force for other text fields after this
            // one is left.
            InsertMode = !InsertMode;
        } else if (IsOneOf(key, {&KeyEnter, &KeyEsc, &KeyTab, &KeyShiftTab, &KeyUp, &KeyDown})) {
            return;
        } else {
            changed = false;
        }
        if (changed) Draw();
    }
}

// --- FileNameField ------------------------------------------------------------------------

FileNameField::FileNameField(int x, int y, std::string& path, int maxLength, const Text& helpKey)
    : TextField(x, y, shown_, maxLength, helpKey), initialPath_(path), path_(&path) {
    // Must be set for Edit to allow paths longer than the field and to recognise a double click.
    fileName_ = true;
    // The caller's variable becomes the completed path as soon as the field is made, even if it is
    // never edited; initialPath_ was copied before that and still holds the original.
    SetPath(FullPath(WithMask(path)));
}

// Sets shown_, bytes_ and the caller's path together. Element i of bytes_ holds the real bytes of
// character i of shown_, and the editing functions rely on the two having equal length.
void FileNameField::SetPath(const std::string& path) {
    ShownPath shown = ShowPath(path);
    shown_ = shown.shown;
    bytes_ = std::move(shown.bytes);
    *path_ = path;
    cursor_ = std::min(cursor_, static_cast<int>(shown_.size()) + 1);
}

std::string FileNameField::Path() const {
    std::string path;
    for (const std::string& b : bytes_) path += b;
    return path;
}

void FileNameField::PutChar(std::size_t at, char c, bool insert) {
    TextField::PutChar(at, c, insert);
    // A letter that CP437 cannot show is shown as "?" and kept as it was typed.
    std::string typed = c == '?' && !LastUtf8.empty() ? LastUtf8 : ToUtf8(Text(1, c));
    // Uses the same position as the shown text: typing "Ł" puts "?" into shown_ and its two UTF-8
    // bytes into one element of bytes_.
    if (insert) bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(at), typed);
    else if (at < bytes_.size()) bytes_[at] = typed;
    else bytes_.push_back(typed);
    *path_ = Path();
}

void FileNameField::EraseChars(std::size_t at, std::size_t count) {
    TextField::EraseChars(at, count);
    // Ctrl+Y passes npos as the count. With 20 elements and at = 5 it is cut to 15, so at + count
    // below cannot overflow; the inner min keeps the unsigned subtraction from wrapping.
    count = std::min(count, bytes_.size() - std::min(at, bytes_.size()));
    bytes_.erase(bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(at + count));
    *path_ = Path();
}

void FileNameField::Restore() {
    // TextField::Restore would not do: its initial_ was copied while shown_ was still empty, and
    // it knows nothing of bytes_ or the path.
    SetPath(initialPath_);
}

void FileNameField::Edit(KeyText& key) {
    std::string remembered;
    bool haveRemembered = false;
    for (;;) {
        TextField::Edit(key);
        // Runs however the field was left, Esc included, so the tests below see a full path.
        SetPath(FullPath(WithMask(Path())));
        if (key == MouseKey && doubleClick_) {
            doubleClick_ = false;
            LeftClicks = 0;
            key = KeyEnter;
            if (!HasWildcard(Path())) {
                remembered = Path();
                haveRemembered = true;
                SetPath(DirectoryOf(Path()) + "*");
            }
        }
        Draw();
        // Only Enter on a mask opens the picker; with any other leaving key the mask simply stays
        // as the text.
        if (!(HasWildcard(Path()) && key == KeyEnter)) return;
        std::string chosen;
        if (PickFile(Path(), chosen)) {
            SetPath(chosen);
            cursor_ = static_cast<int>(shown_.size()) + 1;
            Draw();
            // The key is still Enter, so the dialog's loop sees the pick as a confirmed field.
            return;
        }
        // Nothing was picked: the name that the double click replaced comes back, and the loop
        // keeps the focus in the field.
        if (haveRemembered) SetPath(remembered);
        Draw();
    }
}

// --- RememberedFileName -------------------------------------------------------------------

std::string RememberedFileName::Get() const {
    // The session name holds only while the stored field is what Set left there; a different text
    // means someone else wrote it.
    if (set_ && *stored_ == storedAtSet_) return session_;
    return PathFromText(*stored_);
}

void RememberedFileName::Set(const std::string& path) {
    session_ = path;
    Text text = TextFromPath(path);
    // Stored only if the name survives the conversion to CP437 and back and fits. With a capacity
    // of 20, a path of 30 characters leaves the old stored text alone, and Get still returns all
    // 30 characters from session_.
    if (PathFromText(text) == path && text.size() <= capacity_) *stored_ = text;
    // Taken even when nothing was stored, since Get compares against the field as it is now.
    storedAtSet_ = *stored_;
    set_ = true;
}

// --- DateField ----------------------------------------------------------------------------

namespace {

Text DateTextOf(DateStamp stamp) { return stamp == NoDate ? Text() : FormatDateTime(stamp); }

}  // namespace

DateField::DateField(int x, int y, DateStamp& variable, std::uint8_t pickerAttr, const Text& helpKey)
    : TextField(x, y, text_, 15, helpKey), initialDate_(variable), date_(&variable), pickerAttr_(pickerAttr) {
    // The base was built over a still empty text_, so the text is filled in here and initial_
    // copied again.
    text_ = DateTextOf(variable);
    initial_ = text_;
}

DateStamp DateField::Parsed() {
    // Completes the field's own text, so the Draw after it shows the full form of what was typed.
    // An empty text is left empty.
    if (!text_.empty()) CompleteDateTime(text_);
    return ParseDateTime(text_);
}

void DateField::Edit(KeyText& key) {
    const bool savedInsert = InsertMode;
    // The value on entry, not the one from when the field was made: a failed edit falls back to
    // this, while Restore goes back to initialDate_.
    const DateStamp entered = *date_;
    const Text enteredText = text_;
    InsertMode = false;
    for (;;) {
        TextField::Edit(key);
        *date_ = Parsed();
        Draw();
        if (*date_ != InvalidDate || key == KeyEsc) break;
        // A click elsewhere leaves the field even while it holds an invalid date.
        if (key == MouseKey) break;
        text_ = FormatDateTime(Now());
        cursor_ = 1;
        Draw();
    }
    // Reached with an invalid date only after Esc or a click elsewhere. The caller's variable must
    // not keep InvalidDate, so value and text return to what they were on entry.
    if (*date_ == InvalidDate) {
        *date_ = entered;
        text_ = enteredText;
        Draw();
        RefuseBeep();
    }
    // Both breaks lead here, so the overwrite mode forced above does not leak into other fields;
    // an Ins pressed in this field is undone as well.
    InsertMode = savedInsert;
}

void DateField::Restore() {
    *date_ = initialDate_;
    text_ = DateTextOf(initialDate_);
}

void DateField::KeyHook(KeyText& key) {
    bool clickInside = key == MouseKey && LeftClicks > 0 && Hit(LeftReleaseCol, LeftReleaseRow);
    if (key == KeyF10 || clickInside) {
        // Taken here, or the click would still be pending when the calendar starts to wait for
        // input.
        if (clickInside) LeftClicks = 0;
        // Completion works on a copy, so closing the calendar without a choice leaves a half-typed
        // text as it was.
        Text probe = text_;
        if (!probe.empty()) CompleteDateTime(probe);
        DateStamp start = ParseDateTime(probe);
        if (start == InvalidDate || start == NoDate) start = Now();
        DateStamp picked;
        {
            DatePicker picker(5, 36, start, pickerAttr_);
            picked = picker.Run();
        }
        if (picked != NoDate) {
            // Only the text changes here; the caller's variable follows when Edit parses the text
            // as the field is left.
            text_ = FormatDateTime(picked);
            cursor_ = 1;
        }
        Draw();
        key.clear();
        return;
    }
    // The blank between date and time is position 9; a text without a time part lets Tab
    // leave as usual, or an empty field could never be left with it.
    if (key == KeyTab && cursor_ <= 9 && text_.size() >= 10) {
        // Position 10 is the first character of the time. A second Tab finds the cursor past 9 and
        // leaves the field.
        cursor_ = 10;
        Draw();
        key.clear();
    } else if (key == KeyShiftTab && cursor_ > 9) {
        // Shift+Tab goes from the time back to the date first; pressed again there it is not
        // consumed and leaves the field.
        cursor_ = 1;
        Draw();
        key.clear();
    }
}

}  // namespace quirls
