// Dialog boxes: a framed box with a drop shadow, a list of fields and the navigation
// between them; the timed message box the warnings use.
//
// Building and running a dialog, as every caller does it:
//
//   Dialog dlg(50, 10);                       // centred; shadow, frame, attribute 70h
//   dlg.WriteAt(2, 1, "Title");               // static texts at frame-relative (x, y)
//   dlg.Add(std::make_unique<CheckBox>(3, 3, flag, "Protected", "QrSet1"_help));
//   std::uint8_t choice;
//   dlg.AddOkCancel(choice);                  // last field; draws every field
//   if (!dlg.RunToAnswer()) return;           // Esc or Cancel: every field put back
//
// (RunOkCancel(dlg) adds the bar and runs to the answer in one call.) Fields edit the
// caller's variables in place; RestoreAll puts back the values they held when the fields
// were made. RunToAnswer is the one ending of every dialog that can be cancelled; Run alone
// is for callers that look at the key themselves. A dialog still running when the program
// has to end without its user (the terminal gone) is cancelled the same way by
// RestoreRunningDialogs, so nothing unconfirmed is kept. Field positions are relative to
// the frame's corner (0, 0) until Add makes them absolute screen positions, so a field at
// (x, y) lies where WriteAt(x, y) writes. The dialog owns its fields. The OK/Cancel bar is always the last field.
//
// The dialog is opened after its shadow and closed before it, so closing gives back exactly
// the screen that was there before.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/keyboard.h"
#include "platform/text.h"
#include "tui/window.h"

namespace quirls {

class DialogField;
class ButtonBar;

// --- Keys every field and box tests --------------------------------------------------------
inline const KeyText KeyEnter = "\r";
inline const KeyText KeyEsc = "\x1b";
inline const KeyText KeyTab = "\t";
inline const KeyText KeyBackspace = "\b";
inline const KeyText KeyShiftTab = ExtendedKey(ScanShiftTab);
inline const KeyText KeyUp = ExtendedKey(ScanUp);
inline const KeyText KeyDown = ExtendedKey(ScanDown);
inline const KeyText KeyLeft = ExtendedKey(ScanLeft);
inline const KeyText KeyRight = ExtendedKey(ScanRight);
inline const KeyText KeyHome = ExtendedKey(ScanHome);
inline const KeyText KeyEnd = ExtendedKey(ScanEnd);
inline const KeyText KeyPgUp = ExtendedKey(ScanPgUp);
inline const KeyText KeyPgDn = ExtendedKey(ScanPgDn);
inline const KeyText KeyCtrlPgUp = ExtendedKey(ScanCtrlPgUp);
inline const KeyText KeyCtrlPgDn = ExtendedKey(ScanCtrlPgDn);
inline const KeyText KeyIns = ExtendedKey(ScanIns);
inline const KeyText KeyDel = ExtendedKey(ScanDel);
inline const KeyText KeyF1 = ExtendedKey(ScanF1);
inline const KeyText KeyF10 = ExtendedKey(ScanF1 + 9);

// --- The layer's settable procedures ---------------------------------------------------------
using IdleProcedure = void (*)();
// Called whenever a field or box waits and no key or mouse event is there (after the time
// slice has been given up). Default: does nothing. The main program installs its clock.
void SetDialogIdle(IdleProcedure idle);
IdleProcedure DialogIdle();

using HelpProcedure = void (*)(const Text& helpKey);
// F1 in a field shows the page of the field's help key through this; the main program
// installs the help viewer. Default: does nothing.
void SetDialogHelp(HelpProcedure help);
void ShowFieldHelp(const Text& helpKey);

// The refusal beep: 220 Hz for 200 ms.
void RefuseBeep();

// One turn of a wait with nothing pending: the time slice is given up and `idle` (when not
// null) runs. Headless, the idle procedure is where a test feeds input "while the box is
// shown"; when it feeds nothing the wait could never end, and HeadlessInputExhausted is
// thrown unless `mayTimeOut` says the wait ends by itself.
void IdleTurn(IdleProcedure idle, bool mayTimeOut = false);

// Waits for the next input of a field: a key, or MouseKey ("MK") when a click is pending or
// the mouse moved with the left button held. Gives up the time slice and calls the idle
// procedure while nothing is there. In headless mode, running out of queued input throws
// HeadlessInputExhausted instead of waiting for ever.
KeyText WaitForInput();
// A pending right click becomes Esc (and is taken): true when it did.
bool TakeRightClick(KeyText& key);

// Left clicks of one series taken by a consumer that acts on each click at once. A quick
// second click comes in a later read, after the first was taken and LeftClicks set to 0: it
// is the second click of the same series (same LeftSeriesStart), so Take says 2.
class ClickSeries {
public:
    // Takes the pending clicks (LeftClicks becomes 0); returns the clicks of the series so
    // far, or 0 when none is pending.
    int Take();

private:
    std::int32_t series_ = -1;
    int clicks_ = 0;
};

// The shadow is a base of Dialog so that it is opened before the dialog's own window saves
// the screen and closed after that window has given its cells back.
struct DialogShadow {
    DialogShadow(int width, int height);
    std::unique_ptr<Window> shadow;
};

class Dialog : private DialogShadow, public Window {
public:
    // Centred: top row ScreenRows/2 - height/2 + 1, left column ScreenCols/2 - width/2.
    Dialog(int width, int height);
    ~Dialog() override;

    // Makes the field's position absolute and appends it; returns the field.
    template <class F>
    F& Add(std::unique_ptr<F> field) {
        F& ref = *field;
        AddField(std::unique_ptr<DialogField>(std::move(field)));
        return ref;
    }
    void AddField(std::unique_ptr<DialogField> field);

    // Once per dialog: the "   OK    Cancel" bar bound to `choice` (set to 0 first), then
    // DrawAll.
    void AddOkCancel(std::uint8_t& choice);
    void DrawAll();
    // The navigation loop; `key` comes back Enter or Esc. Esc sets the last field's
    // variable (the OK/Cancel bar) to 1.
    void Run(KeyText& key);
    // Run, then the answer: false for Esc or for Cancel on the bar of AddOkCancel, after
    // RestoreAll; true for OK.
    bool RunToAnswer();
    void RestoreAll();

    int FrameLeft() const { return frameLeft_; }
    int FrameTop() const { return frameTop_; }
    std::size_t FieldCount() const { return fields_.size(); }
    DialogField& FieldAt(std::size_t index) { return *fields_[index]; }

protected:
    std::vector<std::unique_ptr<DialogField>> fields_;
    std::uint8_t savedAttr_;
    std::uint8_t buttonsAdded_ = 0;
    const std::uint8_t* okCancel_ = nullptr;   // the choice of AddOkCancel's bar

private:
    int frameLeft_, frameTop_;
};

// The OK/Cancel bar added last, then the dialog run: true for OK; on Esc or Cancel every
// field's variable is put back (RestoreAll) and the answer is false.
bool RunOkCancel(Dialog& dialog);

// Puts back the fields of every dialog whose Run has not returned, innermost first: for an
// end of the program from inside a dialog.
void RestoreRunningDialogs();

// A dialog with one " OK" button that may close itself after a time.
class MessageBox : public Dialog {
public:
    // Default timeout: 1,588,204 BIOS ticks (about 24 hours).
    static constexpr std::int32_t DefaultTimeout = 24 * 65536 + 15340;

    MessageBox(int width, int height);

    // Waits (idle procedure running) for a key, a click or the timeout; a timeout gives
    // Enter, anything else enters Run.
    void RunTimed(KeyText& key);

    std::int32_t timeout = DefaultTimeout;   // BIOS ticks, about 18.2 a second
};

}  // namespace quirls
