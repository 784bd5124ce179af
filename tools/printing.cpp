// Printing: printer check, character and line output, Print quirl.
#include "tools/printing.h"

#include "datafile/settings.h"
#include "notes/editorlink.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/printer.h"
#include "tui/dialog.h"
#include "tui/helpfile.h"

namespace quirls {

namespace {

constexpr std::uint8_t FormFeed = 0x0C;
constexpr int StatusTries = 255;
// A printer that refuses a byte is tried again this often.
constexpr int RetryPauseMs = 100;

PrintDevice platformDevice;
PrintDevice* device = &platformDevice;
int printerInUse = 0;

bool Bad(std::uint8_t status) { return (status & PrinterBadBits) != 0; }

}  // namespace

std::uint8_t PrintDevice::Status(int port) { return PrinterStatus(port); }
std::uint8_t PrintDevice::Send(int port, std::uint8_t byte, PrintAs as) {
    return as == PrintAs::Text ? PrinterSendText(port, byte) : PrinterSend(port, byte);
}
void PrintDevice::EndJob(int port) { ClosePrinter(port); }
void PrintDevice::Pause(int milliseconds) { WaitMs(milliseconds); }
void PrintDevice::RetryWait() {
    WakeBy(MonotonicMs() + RetryPauseMs);
    GiveTimeSlice();
}

void SetPrintDevice(PrintDevice* d) { device = d ? d : &platformDevice; }

int PrinterInUse() { return printerInUse; }

void UsePrinterPort() { printerInUse = Settings.PrinterPort == 1 ? 1 : 0; }

bool PrinterCheck() {
    std::uint8_t status = device->Status(printerInUse);
    for (int i = 1; i < StatusTries && Bad(status) && !KeyWaiting(); ++i) status = device->Status(printerInUse);
    if (!Bad(status)) return true;
    // Keys typed before the box appeared must not dismiss it unseen.
    while (KeyWaiting()) ReadKey();
    LeftClicks = 0;
    RightClicks = 0;
    MessageBox box(41, 9);
    box.WriteAt(2, 1, "Printer check");
    box.WriteAt(2, 3, "Printer error - please check printer.");
    box.DrawAll();
    KeyText key;
    box.RunTimed(key);
    return false;
}

void PrintChar(std::uint8_t byte, PrintAs as) {
    std::uint8_t status = device->Send(printerInUse, byte, as);
    while (Bad(status) && !KeyWaiting()) {
        device->RetryWait();
        status = device->Send(printerInUse, byte, as);
    }
    if (byte == FormFeed) device->Pause(FormFeedPauseMs);
}

void PrintLine(const Text& text, PrintAs as) {
    const Text line = text + "\r\n";
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (KeyWaiting()) return;
        PrintChar(line[i], i < text.size() ? as : PrintAs::Raw);
    }
}

void EndPrintJob() { device->EndJob(printerInUse); }

bool AskPreparePrinter(const Text& title) {
    std::uint8_t choice = 0;
    KeyText key;
    {
        Dialog dialog(26, 9);
        dialog.WriteAt(2, 1, title);
        dialog.WriteAt(2, 3, "Prepare printer.");
        dialog.AddOkCancel(choice);
        dialog.Run(key);
    }
    return key != KeyEsc && choice == 0;
}

namespace {

// Reads a waiting key; true when it was Esc. Other keys are thrown away.
bool EscapeRead() {
    if (!KeyWaiting()) return false;
    return ReadKey() == KeyEsc;
}

}  // namespace

void PrintQuirlCommand() {
    // A cancelled print sends nothing: with a spooler every job, even an empty one, is a page.
    if (!AskPreparePrinter("Print quirl")) return;
    UsePrinterPort();
    if (PrinterCheck()) PrintLine(Settings.PrinterSetup, PrintAs::Raw);
    if (PrinterCheck()) {
        const EditorLink& text = TheEditorLink();
        for (std::size_t i = 0; i < text.LineCount(); ++i) {
            if (EscapeRead()) break;
            PrintLine(text.Line(i));
            if (EscapeRead()) break;
        }
    }
    if (PrinterCheck()) PrintLine(Settings.PrinterReset, PrintAs::Raw);
    EndPrintJob();
}

}  // namespace quirls
