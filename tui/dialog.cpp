// Dialog boxes: construction, the navigation loop between fields, the timed message box,
// and the input wait every field shares.
//
// Invariants: the OK/Cancel bar, when there is one, is the last field; field positions are
// absolute once added; the console attribute is the dialog's while it lives and the one
// found before it afterwards.
#include "tui/dialog.h"

#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "tui/fields.h"
#include "tui/helpfile.h"
#include "tui/helpview.h"

namespace quirls {

namespace {

IdleProcedure dialogIdle = nullptr;
HelpProcedure dialogHelp = nullptr;

int DialogTop(int height) { return ScreenRows / 2 - height / 2 + 1; }
int DialogLeft(int width) { return ScreenCols / 2 - width / 2; }

constexpr std::uint8_t DialogAttr = 0x70;
constexpr std::uint8_t ShadowAttr = 0x07;

}  // namespace

void SetDialogIdle(IdleProcedure idle) { dialogIdle = idle; }
IdleProcedure DialogIdle() { return dialogIdle; }

void SetDialogHelp(HelpProcedure help) { dialogHelp = help; }

void ShowFieldHelp(const Text& helpKey) {
    if (dialogHelp) dialogHelp(helpKey);
    else ShowHelp(helpKey);
}

void RefuseBeep() { Beep(220, 200); }

void IdleTurn(IdleProcedure idle, bool mayTimeOut) {
    if (!IsHeadless()) {
        GiveTimeSlice();
        if (idle) idle();
        return;
    }
    const std::uint16_t events = MouseEvents;
    if (idle) idle();
    if (mayTimeOut || KeyWaiting() || LeftClicks > 0 || RightClicks > 0 || MouseEvents != events) return;
    ReadKey();   // throws: the test queued too little
}

KeyText WaitForInput() {
    std::uint16_t events = MouseEvents;
    for (;;) {
        if (KeyWaiting()) return ReadKey();
        if (LeftClicks > 0 || RightClicks > 0) return MouseKey;
        if (MouseEvents != events) {
            events = MouseEvents;
            if (MouseLeftDown) return MouseKey;
            continue;
        }
        IdleTurn(dialogIdle);
    }
}

bool TakeRightClick(KeyText& key) {
    if (RightClicks == 0) return false;
    RightClicks = 0;
    key = KeyEsc;
    return true;
}

int ClickSeries::Take() {
    if (LeftClicks == 0) return 0;
    if (LeftSeriesStart != series_) {
        series_ = LeftSeriesStart;
        clicks_ = 0;
    }
    clicks_ += LeftClicks;
    LeftClicks = 0;
    return clicks_;
}

DialogShadow::DialogShadow(int width, int height)
    : shadow(OpenWindow(DialogTop(height) + 1, DialogLeft(width) + 1, width, height)) {
    if (shadow) {
        shadow->SetColor(ShadowAttr);
        shadow->Fill(' ');
    }
}

Dialog::Dialog(int width, int height)
    : DialogShadow(width, height),
      Window(DialogTop(height), DialogLeft(width), width, height),
      frameLeft_(DialogLeft(width)),
      frameTop_(DialogTop(height)) {
    SetColor(DialogAttr);
    Fill(' ');
    Border(SingleFrame);
    savedAttr_ = TextAttr;
    TextAttr = DialogAttr;
}

Dialog::~Dialog() {
    fields_.clear();
    TextAttr = savedAttr_;
}

void Dialog::AddField(std::unique_ptr<DialogField> field) {
    field->x += frameLeft_;
    field->y += frameTop_;
    fields_.push_back(std::move(field));
}

void Dialog::AddOkCancel(std::uint8_t& choice) {
    if (buttonsAdded_) return;
    buttonsAdded_ = 1;
    choice = 0;
    okCancel_ = &choice;
    Add(std::make_unique<ButtonBar>(HomeWidth / 2 - 10, HomeHeight - 2, choice, 2, "   OK    Cancel", 8,
                                    "DiagOkCl"_help));
    DrawAll();
}

// Fields draw in the dialog's own colour: 70h, unless the box was given another one (the
// warning's yellow on red), so its buttons match the box they stand in.
void Dialog::DrawAll() {
    for (auto& field : fields_) {
        TextAttr = Color;
        field->Draw();
    }
    TextAttr = Color;
}

namespace {

// The dialogs whose Run is under way, innermost last.
std::vector<Dialog*>& RunningDialogs() {
    static std::vector<Dialog*> running;
    return running;
}

struct Running {
    explicit Running(Dialog* dialog) { RunningDialogs().push_back(dialog); }
    ~Running() { RunningDialogs().pop_back(); }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
};

}  // namespace

void RestoreRunningDialogs() {
    std::vector<Dialog*>& running = RunningDialogs();
    for (auto it = running.rbegin(); it != running.rend(); ++it) (*it)->RestoreAll();
}

bool Dialog::RunToAnswer() {
    KeyText key;
    Run(key);
    if (key == KeyEsc || (okCancel_ && *okCancel_ == 1)) {
        RestoreAll();
        return false;
    }
    return true;
}

void Dialog::Run(KeyText& key) {
    key.clear();
    if (fields_.empty()) return;
    Running running(this);
    std::size_t focus = 0;
    const std::size_t last = fields_.size() - 1;
    for (;;) {
        TextAttr = Color;
        fields_[focus]->Draw();
        TextAttr = Color;
        fields_[focus]->Edit(key);

        if (LeftClicks > 0) {
            // Search from the focused field once round the list, so overlapping fields
            // favour the one the user is in.
            bool found = false;
            for (std::size_t i = 0; i < fields_.size(); ++i) {
                std::size_t f = (focus + i) % fields_.size();
                if (fields_[f]->Hit(LeftReleaseCol, LeftReleaseRow)) {
                    focus = f;
                    found = true;
                    break;
                }
            }
            if (!found) RefuseBeep();
            LeftClicks = 0;
            continue;
        }
        if (key == KeyTab || key == KeyDown) {
            focus = focus == last ? 0 : focus + 1;
        } else if (key == KeyShiftTab || key == KeyUp) {
            focus = focus == 0 ? last : focus - 1;
        } else if (key == KeyEnter) {
            if (focus == last) break;
            focus = last;
            key = Text(1, '\0');
        } else if (key == KeyEsc) {
            if (auto* bar = dynamic_cast<ButtonBar*>(fields_[last].get())) bar->Variable() = 1;
            DrawAll();
            break;
        }
    }
}

void Dialog::RestoreAll() {
    for (auto& field : fields_) field->Restore();
}

bool RunOkCancel(Dialog& dialog) {
    std::uint8_t choice = 0;
    dialog.AddOkCancel(choice);
    return dialog.RunToAnswer();
}

MessageBox::MessageBox(int width, int height) : Dialog(width, height) {
    Add(std::make_unique<ButtonBar>(width / 2 - 3, height - 4, buttonsAdded_, 1, " OK", 4, "DiagOK"_help));
}

void MessageBox::RunTimed(KeyText& key) {
    const std::uint32_t start = BiosTicks();
    // The waits end when the time runs out (one tick after it, as the test below counts).
    const std::int64_t endMs = MonotonicMs() + static_cast<std::int64_t>((timeout + 1) * 65536000.0 / 1193182.0) + 1;
    for (;;) {
        WakeBy(endMs);
        if (KeyWaiting() || LeftClicks > 0 || RightClicks > 0) {
            Run(key);
            return;
        }
        if (static_cast<std::int64_t>(BiosTicks() - start) > timeout) {
            key = KeyEnter;
            return;
        }
        // A headless box with a timeout of over ten seconds and no input is a test that
        // forgot its keys.
        IdleTurn(dialogIdle, timeout <= 182);
    }
}

}  // namespace quirls
