// The dialog host: opens one dialog, picker or box named on the command line on the real
// terminal, and after it closes prints what it returned, so screen tests can check both the
// drawing and the outcome.
//
//   dialoghost form                      a check box, a choice, a text and a date field
//   dialoghost date [MM/DD/YY]           the calendar at row 5, column 36
//   dialoghost file MASK                 a dialog with one file-name field
//   dialoghost warning TEXT              a warning box
//   dialoghost warning-typeahead TEXT    waits for a key, leaves it unread, then the warning
//   dialoghost inform TEXT
//   dialoghost message TICKS             a message box with that timeout
//   dialoghost progress TOTAL N...       a progress box moved to each N, then a key closes it
//   dialoghost fatal TEXT                the fatal error through ReportFatal
//
// QUIRLS_TEST_NOW=YYYYMMDDHHMM fixes the clock. Results are shown as "RESULT: ..." lines on
// the host's screen until a key ends it, and printed again once the terminal is given back.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "tui/datepicker.h"
#include "tui/datetime.h"
#include "tui/dialog.h"
#include "tui/fields.h"
#include "tui/messages.h"

using namespace quirls;

namespace {

std::vector<std::string> results;

void Result(const std::string& line) { results.push_back(line); }

std::string KeyName(const KeyText& key) {
    if (key == KeyEnter) return "Enter";
    if (key == KeyEsc) return "Esc";
    return "other";
}

void FixClock() {
    std::string now = GetEnvironment("QUIRLS_TEST_NOW");
    if (now.size() != 12) return;
    DateTime d;
    d.year = std::stoi(now.substr(0, 4));
    d.month = std::stoi(now.substr(4, 2));
    d.day = std::stoi(now.substr(6, 2));
    d.hour = std::stoi(now.substr(8, 2));
    d.minute = std::stoi(now.substr(10, 2));
    SetClockOverride(d);
}

void RunForm() {
    std::uint8_t flag = 0, choice = 0, ok = 0;
    Text name = "abc";
    DateStamp when = NoDate;
    KeyText key;
    {
        Dialog dlg(60, 14);
        dlg.WriteAt(2, 1, "Test form");
        dlg.Add(std::make_unique<CheckBox>(3, 3, flag, "Protected", "T1"));
        dlg.Add(std::make_unique<ChoiceField>(3, 5, 3, choice, 3, "No        Yes       Only in DV", 10, "T2"));
        dlg.WriteAt(3, 7, "Name:");
        dlg.Add(std::make_unique<TextField>(10, 7, name, 8, "T3"));
        dlg.WriteAt(3, 9, "When:");
        dlg.Add(std::make_unique<DateField>(10, 9, when, 0x70, "T4"));
        dlg.WriteAt(27, 9, DateTimeHint());
        dlg.AddOkCancel(ok);
        dlg.Run(key);
        if (key == KeyEsc || ok == 1) dlg.RestoreAll();
    }
    Result("key=" + KeyName(key) + " choice=" + std::to_string(ok) + " flag=" + std::to_string(flag) +
           " item=" + std::to_string(choice) + " name=" + ToUtf8(name) +
           " when=" + (when == NoDate ? std::string("none") : ToUtf8(FormatDateTime(when))));
}

void RunDate(const std::string& start) {
    DateStamp from = start.empty() ? NoDate : ParseDateTime(FromUtf8(start + " 00:00"));
    DateStamp chosen;
    {
        DatePicker picker(5, 36, from, 0x70);
        chosen = picker.Run();
    }
    Result(chosen == NoDate ? "date=none" : "date=" + ToUtf8(FormatDateTime(chosen)));
}

void RunFile(const std::string& mask) {
    std::string path = mask;
    std::uint8_t ok = 0;
    KeyText key;
    {
        Dialog dlg(78, 9);
        dlg.WriteAt(2, 1, "File name:");
        dlg.Add(std::make_unique<FileNameField>(2, 3, path, 73, "T5"));
        dlg.AddOkCancel(ok);
        dlg.Run(key);
        if (key == KeyEsc || ok == 1) dlg.RestoreAll();
    }
    Result("key=" + KeyName(key) + " file=" + path);
}

void RunMessage(int ticks) {
    KeyText key;
    {
        MessageBox box(30, 7);
        box.WriteAt(2, 1, "Timed box");
        box.timeout = ticks;
        box.DrawAll();
        std::uint32_t start = BiosTicks();
        box.RunTimed(key);
        Result("key=" + KeyName(key) + " ticks=" + std::to_string(BiosTicks() - start));
    }
}

void RunProgress(int total, const std::vector<int>& steps) {
    auto box = OpenProgressBox("Scanning...", total);
    for (int n : steps) Progress(*box, n);
    Result("filled=" + std::to_string(box->Filled));
    ReadKey();
    CloseProgressBox(box);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: dialoghost form|date|file|warning|warning-typeahead|inform|message|progress|fatal ...\n",
                   stderr);
        return 2;
    }
    std::string what = argv[1];
    std::string arg = argc > 2 ? argv[2] : "";
    FixClock();
    if (StartTerminal() != TerminalStart::Started) return 3;
    TextAttr = 0x07;
    ClearScreen();
    ConsoleWrite("dialoghost ready");

    if (what == "form") {
        RunForm();
    } else if (what == "date") {
        RunDate(arg);
    } else if (what == "file") {
        RunFile(arg);
    } else if (what == "warning") {
        Warning(FromUtf8(arg));
        Result("warning closed");
    } else if (what == "warning-typeahead") {
        GotoXY(1, 2);
        ConsoleWrite("press a key");
        while (!KeyWaiting()) GiveTimeSlice();
        Warning(FromUtf8(arg));
        Result("warning closed");
    } else if (what == "inform") {
        Inform(FromUtf8(arg));
        Result("inform closed");
    } else if (what == "message") {
        RunMessage(std::atoi(arg.c_str()));
    } else if (what == "progress") {
        std::vector<int> steps;
        for (int i = 3; i < argc; ++i) steps.push_back(std::atoi(argv[i]));
        RunProgress(std::atoi(arg.c_str()), steps);
    } else if (what == "fatal") {
        GotoXY(1, 12);
        ConsoleWrite("screen content");
        InstallScreenReports();
        ReportFatal(FromUtf8(arg));
    }

    // The results stay on the program's own screen until a key ends the host: a pane that
    // has died is not a reliable place to read them from.
    TextAttr = 0x07;
    ClearScreen();
    for (std::size_t i = 0; i < results.size(); ++i) {
        GotoXY(1, static_cast<int>(i) + 1);
        ConsoleWrite(FromUtf8("RESULT: " + results[i]));
    }
    ReadKey();
    StopTerminal();
    for (const std::string& line : results) std::printf("RESULT: %s\n", line.c_str());
    return 0;
}
