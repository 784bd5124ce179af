// Dialog fields: check boxes, choice groups, button bars, text, file-name and date inputs.
//
// Every field edits a variable of the caller in place and remembers the value it held when
// the field was made, which Restore puts back. Positions are relative to the dialog frame
// until Dialog::Add makes them absolute; Draw sets the hit rectangle that mouse clicks
// select. Edit takes the focus, handles keys until one that leaves the field and returns
// that key; the key it is called with is the one that brought the focus here. Every Edit
// turns a pending right click into Esc.
//
// Items of choice fields and button bars are packed into one text in slots of a fixed
// width: item i is the `itemWidth` characters from position i * itemWidth.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/text.h"
#include "tui/datetime.h"

namespace quirls {

class DialogField {
public:
    DialogField(int x, int y, const Text& helpKey) : x(x), y(y), helpKey(helpKey) {}
    virtual ~DialogField() = default;
    DialogField(const DialogField&) = delete;
    DialogField& operator=(const DialogField&) = delete;

    virtual void Draw() = 0;
    virtual void Edit(KeyText& key) = 0;
    virtual void Restore() = 0;

    bool Hit(int col, int row) const {
        return col >= hitLeft && col <= hitRight && row >= hitTop && row <= hitBottom;
    }

    int x, y;
    int hitLeft = 0, hitTop = 0, hitRight = -1, hitBottom = -1;
    Text helpKey;
};

// "[X]  label"; the variable is 0 (off) or 1 (on). Blank, "x" or "X" or a click toggles.
class CheckBox : public DialogField {
public:
    CheckBox(int x, int y, std::uint8_t& variable, const Text& label, const Text& helpKey);
    void Draw() override;
    void Edit(KeyText& key) override;
    void Restore() override { *variable_ = initial_; }

private:
    void Toggle();
    std::uint8_t initial_;
    std::uint8_t* variable_;
    Text label_;
};

// Items laid out `columns` to a row as "(•) item"; the variable is the chosen index.
class ChoiceField : public DialogField {
public:
    ChoiceField(int x, int y, int columns, std::uint8_t& variable, int count, const Text& items,
                int itemWidth, const Text& helpKey);
    void Draw() override;
    void Edit(KeyText& key) override;
    void Restore() override { *variable_ = initial_; }

private:
    int columns_;
    std::uint8_t initial_;
    std::uint8_t* variable_;
    int count_;
    Text items_;
    int itemWidth_;
};

// A row of framed buttons; the chosen one is double-framed. A button's hot letter is the
// first non-blank character of its slot; typing it chooses the button and acts as Enter.
class ButtonBar : public DialogField {
public:
    ButtonBar(int x, int y, std::uint8_t& variable, int count, const Text& items, int itemWidth,
              const Text& helpKey);
    void Draw() override;
    void Edit(KeyText& key) override;
    // The bar is the dialog's answer, not an edited value: nothing to put back.
    void Restore() override {}

    std::uint8_t& Variable() { return *variable_; }
    const Text& HotLetters() const { return hotLetters_; }

private:
    void Choose(int index);
    std::uint8_t* variable_;
    Text items_;
    int itemWidth_;
    int count_;
    Text hotLetters_;
};

// A one-line input of at most `maxLength` characters, drawn in attribute 07h. Insert or
// overwrite follows the shared InsertMode (platform/keyboard.h), which Ins toggles.
class TextField : public DialogField {
public:
    TextField(int x, int y, Text& variable, int maxLength, const Text& helpKey);
    void Draw() override;
    void Edit(KeyText& key) override;
    void Restore() override;
    // Sees every key before the field handles it; may consume it by clearing it.
    virtual void KeyHook(KeyText& key) { (void)key; }

    int CursorPos() const { return cursor_; }
    void SetCursorPos(int pos) { cursor_ = pos; }

protected:
    // Every change of the text goes through these two (0-based positions): a character put
    // at `at` (inserted, or overwriting the one there, or appended at the end) and characters
    // taken out.
    virtual void PutChar(std::size_t at, char c, bool insert);
    virtual void EraseChars(std::size_t at, std::size_t count);

    Text initial_;
    Text* variable_;
    int maxLength_;
    int cursor_ = 1;   // from 1
    int first_ = 0;    // the first character shown, from 0: above 0 only for a text longer than the field
    bool fileName_ = false;
    // A file-name field is left by a double click. Its two clicks often arrive in separate
    // reads, so a click is counted as the second one when it belongs to the click series
    // (platform/mouse.h) whose first click this field took.
    std::int32_t clickSeries_ = -1;
    bool doubleClick_ = false;
};

// A path or a mask. A text ending in "/" gets "*" appended and every text is made a full
// path; Enter on a mask opens the file picker, and the path chosen there becomes the text.
// A path may grow to 255 characters; the field shows the part around the cursor.
// The variable is the path as the file system has it (UTF-8 bytes). The field shows it in
// CP437 with the real bytes of each character kept behind (platform/files.h ShownPath): a
// name with characters that CP437 lacks ("Łódź.txt", shown "?ódź.txt") stays whole, and only
// a "*" or "?" that is in the name itself makes it a mask.
struct FileNameFieldText {
    Text shown_;   // a base, so it exists before the text field that edits it
};

class FileNameField : private FileNameFieldText, public TextField {
public:
    FileNameField(int x, int y, std::string& path, int maxLength, const Text& helpKey);
    void Edit(KeyText& key) override;
    void Restore() override;

protected:
    void EraseChars(std::size_t at, std::size_t count) override;
    void PutChar(std::size_t at, char c, bool insert) override;

private:
    void SetPath(const std::string& path);
    std::string Path() const;
    std::string initialPath_;
    std::string* path_;
    std::vector<std::string> bytes_;   // the real bytes of each character shown
};

// A file name that a command remembers from one dialog to the next: the whole name for the
// session, and in its field of the settings record (CP437, at most `capacity` characters)
// only when it fits there whole, so a name is never offered cut. When something else changed
// the stored field meanwhile (a data file opened, a setup dialog), the stored name counts.
class RememberedFileName {
public:
    RememberedFileName(Text& stored, std::size_t capacity) : stored_(&stored), capacity_(capacity) {}
    std::string Get() const;
    void Set(const std::string& path);

private:
    Text* stored_;
    std::size_t capacity_;
    std::string session_;
    Text storedAtSet_;
    bool set_ = false;
};

// A date and time in the short form (tui/datetime.h); the variable is a packed stamp, 0 for
// no date. Short forms are completed from today; an invalid text is replaced by today's date
// and time and the field keeps the focus; F10 or a click in the field opens the calendar.
// While it is edited InsertMode is off, so typing overwrites.
struct DateFieldText {
    Text text_;   // a base, so it exists before the text field that edits it
};

class DateField : private DateFieldText, public TextField {
public:
    DateField(int x, int y, DateStamp& variable, std::uint8_t pickerAttr, const Text& helpKey);
    void Edit(KeyText& key) override;
    void Restore() override;
    void KeyHook(KeyText& key) override;

    const Text& DateText() const { return text_; }

private:
    DateStamp Parsed();
    DateStamp initialDate_;
    DateStamp* date_;
    std::uint8_t pickerAttr_;
};

}  // namespace quirls
