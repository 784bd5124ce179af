// Start-up and shutdown: the parts that come before the screen and after it.
#include "shell/startup.h"


#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "notes/group.h"
#include "notes/quirl.h"
#include "platform/clock.h"
#include "platform/commandline.h"
#include "platform/country.h"
#include "platform/desqview.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/programdir.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "platform/text.h"
#include "shell/commands.h"
#include "shell/duealarm.h"
#include "shell/mainloop.h"
#include "shell/mainscreen.h"
#include "shell/menutree.h"
#include "tools/todo.h"
#include "tui/dialog.h"
#include "tui/helpview.h"
#include "tui/messages.h"

namespace quirls {

std::string ProgramPath;
std::string ProgramDir;
std::uint8_t ProgramDrive = 0;
bool ReminderRun = false;
std::string DataFileName;
std::string HelpFilePath;

namespace {

// The length of a placeholder data file that stands for "install the samples".
constexpr std::int64_t SampleStubSize = 59;

}  // namespace

bool HasReminderSwitch(const std::vector<std::string>& parameters) {
    for (const auto& p : parameters) {
        Text upper = UpperCase(Text::FromBytes(p));
        if (upper.find(Text("/R")) != std::string::npos) return true;
    }
    return false;
}

namespace {

constexpr char Usage[] =
    "Usage: quirls [-R | --reminders | /R]\n"
    "       quirls --help | --version\n"
    "\n"
    "Quirls, a personal information manager for the terminal: free-form notes (quirls)\n"
    "found again by their words, dates and reminders, with a ToDo list, an appointment\n"
    "calendar, a calculator, a phone dialer, a program launcher and printing around them.\n"
    "\n"
    "  -R, --reminders, /R  a reminder run: the quirls and the appointment due now are\n"
    "                       shown; with nothing due the program ends by itself\n"
    "  -h, --help           show this text\n"
    "  -V, --version        show the version\n"
    "\n"
    "The data file QUIRLS.DAT is kept in $XDG_DATA_HOME/quirls (else ~/.local/share/quirls),\n"
    "or beside the program when a QUIRLS.DAT is there. F1 in the program shows help;\n"
    "see also man quirls.\n"
    "\n"
    "Exit status: 0 normally; 1 when Quirls refused to start (no terminal, one smaller than\n"
    "80 x 24, the data file in use by another program or not usable, a wrong password);\n"
    "2 a wrong option; 255 a fatal error of the data file.";

}  // namespace

StartRequest ReadCommandLine(const std::vector<std::string>& parameters) {
    StartRequest request;
    request.endWith = StandardOptions("quirls", Usage, parameters);
    if (request.endWith) return request;
    bool options = true;
    for (const std::string& p : parameters) {
        if (options && p == "--") {
            options = false;
        } else if (options && IsOption(p)) {
            if (p == "-R" || p == "--reminders") {
                request.reminderRun = true;
            } else {
                request.endWith = UnknownOption("quirls", p);
                return request;
            }
        } else if (HasReminderSwitch({p})) {
            request.reminderRun = true;
        }
    }
    return request;
}

bool LocateProgramFiles() {
    ProgramPath = ExecutablePath();
    std::string refusal;
    ProgramDir = FindProgramDir(&refusal);
    ProgramDrive = 0;
    if (ProgramDir.empty()) return false;
    // A copy beside the program that others could change is not used, and the user is told.
    if (!refusal.empty()) ReportWarning(TextFromPath(refusal + " The data file in " + ProgramDir + " is used."));
    DataFileName = ProgramDir + "QUIRLS.DAT";
    HelpFilePath = FindCompanionFile(ProgramDir, DirectoryOf(ProgramPath), "QUIRLS.HLP");
    if (HelpFilePath.empty()) HelpFilePath = ProgramDir + "QUIRLS.HLP";
    return true;
}

int CopyDataFile(const std::string& source, const std::string& destination) {
    FileHandle in, out;
    int error = OpenFile(source, OpenMode::ReadOnly, in);
    if (error != DosOk) return error;
    // Copied under a temporary name and moved into place whole: a half-made copy never
    // stands at the data file's name.
    const std::string temporary = TemporaryNameFor(destination);
    error = CreateNewFile(temporary, out, 0600);
    if (error != DosOk) {
        CloseFile(in);
        return error;
    }
    std::vector<char> buffer(32767);
    for (;;) {
        long n = ReadFile(in, buffer.data(), buffer.size());
        if (n < 0) { error = DosOtherError; break; }
        if (n == 0) break;
        if (WriteFile(out, buffer.data(), static_cast<std::size_t>(n)) != n) { error = DosOtherError; break; }
    }
    std::uint32_t stamp = 0;
    if (error == DosOk) error = GetFileStamp(in, stamp);
    if (error == DosOk) error = CommitFile(out);
    CloseFile(in);
    CloseFile(out);
    if (error == DosOk) error = SetFileStamp(temporary, stamp);
    if (error == DosOk) error = MoveNewFileIntoPlace(temporary, destination);
    if (error != DosOk) DeleteFile(temporary);
    return error;
}

void ReplaceSampleStub(const std::string& dataFile, const std::string& samples) {
    FileHandle file;
    if (OpenFile(dataFile, OpenMode::ReadOnly, file) != DosOk) return;
    std::int64_t size = FileSize(file);
    CloseFile(file);
    if (size != SampleStubSize) return;
    DeleteFile(dataFile);
    // A failed copy is not reported: opening then creates a new, empty data file.
    if (!samples.empty() && FileExists(samples)) CopyDataFile(samples, dataFile);
}

namespace {

// The length of a file, -1 when it cannot be opened for reading.
std::int64_t FileLength(const std::string& path) {
    FileHandle file;
    if (OpenFile(path, OpenMode::ReadOnly, file) != DosOk) return -1;
    const std::int64_t size = FileSize(file);
    CloseFile(file);
    return size;
}

}  // namespace

bool OpenOrCreateDataFile(const std::string& dataFile) {
    // A data file of no bytes is what a first start that stopped early left: none at all.
    if (FileLength(dataFile) == 0) DeleteFile(dataFile);
    int error = OpenDataFile(dataFile);
    if (error == DosAccessDenied) {
        // Under a multitasker the holder is likely a monitor in another window: give it
        // time to finish its scan. The terminal is not taken yet, so the multitasker's
        // wait is a plain sleep too: both give the time to the other programs.
        Delay(DesqviewPresent ? 2500 : 1000);
        error = OpenDataFile(dataFile);
        if (error == DosAccessDenied) {
            ReportWarning(Text("Access to ") + TextFromPath(dataFile) + " denied!");
            return false;
        }
    }
    if (error == DosOk) return true;
    // A new file only where there is none: any other failure (a failing disk, no memory, a
    // name that is not a file) is told as it is, and the file is left alone.
    if (error != DosFileNotFound) {
        ConsoleLine("Error while attempting to open data file " + dataFile + ": " + LastOpenErrorText());
        return false;
    }
    CreateDataFile(dataFile);
    if (OpenDataFile(dataFile) != DosOk) {
        ConsoleLine("Error while attempting to open new data file as " + dataFile);
        return false;
    }
    return true;
}

std::uint8_t ColorModeFor(std::uint8_t colorsSetting, std::uint8_t detected) {
    if (colorsSetting == 0 || colorsSetting == 1) return colorsSetting;
    return detected;
}

void ApplyCountrySetting() {
    if (Settings.OverrideCountry) OverrideCountry(Settings.DateFormat);
}

void WriteGoodbye() { ConsoleLine("Thank you for using Quirls."); }

void ApplyScreenSettings() {
    InstallScreenReports();
    SetDialogHelp(ShowHelp);
    IsColor = ColorModeFor(Settings.Colors, IsColor);
    ApplyCountrySetting();
    TextAttr = 0x07;
    ClearScreen();
}

void BuildMainScreen() {
    SetDueReminderCheck(CheckDueAlarm);
    BuildMenuTree();
    MakeKeyLine();
    CreateWorkingObjects();
    DrawMainScreen();
    EditorRefresh();
}

void BringUpMainScreen() {
    ApplyScreenSettings();
    BuildMainScreen();
}

void TakeDownMainScreen() {
    DisposeWorkingObjects();
    DisposeMainScreen();
    DisposeMenuTree();
}

namespace {

// A warning before the screen is taken over (the data file held by another program) still
// comes as a box: the terminal is taken for the box alone and given back.
void WarningBeforeScreen(const Text& text) {
    if (StartTerminal() != TerminalStart::Started) {
        ConsoleLine(ToUtf8(text));
        return;
    }
    Warning(text);
    StopTerminal();
}

// The terminal gone or the program told to stop: nothing typed is lost. A dialog still
// open is cancelled (its fields put back), the list of an open ToDo tool is saved as its
// closing would save it, what was typed and not saved is saved as F2 would save it but
// without a question, and the data file is closed, which releases its
// lock. Nothing may wait from here on, as no box can be answered: warnings are dropped and
// a fatal error ends the program at once. After a fatal error nothing is written.
void SaveBeforeEnd(EndCause) {
    SetWarningHandler([](const Text&) {});
    SetFatalHandler(nullptr);
    if (FatalReported()) return;
    RestoreRunningDialogs();
    if (Data.IsOpen) {
        SaveOpenToDoList();
        TheGroup().SaveUnsaved();
        CloseDataFile();
    }
    AlarmHandOffAtEnd();
}

void Shutdown() {
    TakeDownMainScreen();
    CloseDataFile();
    HidePointer();
    // Leaving the alternate screen gives the user's shell screen and cursor back.
    StopTerminal();
    // No screen from here on: what the alarm hand-off reports goes to the console.
    SetWarningHandler(nullptr);
    SetFatalHandler(nullptr);
    TextAttr = 0x07;
    WriteGoodbye();
    AlarmHandOffAtEnd();
}

}  // namespace

int RunQuirls(const std::vector<std::string>& parameters) {
    // The command line is read before anything is touched: --help, --version and a wrong
    // option need no terminal and leave the data and the alarm alone.
    StartRequest request = ReadCommandLine(parameters);
    if (request.endWith) return *request.endWith;

    // Load-time initialisation: country information first; the keyboard's Insert state,
    // the mouse and the video state come with the terminal, which is taken only after the
    // data file is open (entering it is the saving of the user's screen, and what the open
    // writes on the console must stay on that screen). The multitasker is looked for before
    // the data file is opened: the open's access-denied retry and the direct-video choice
    // both depend on it.
    LoadCountryInfo();
    DetectDesqview();
    SetWarningHandler(WarningBeforeScreen);
    SetEndProcedure(SaveBeforeEnd);

    AlarmHandOffAtStart();
    if (!LocateProgramFiles()) {
        ConsoleLine("Quirls cannot find or make a directory for its data file (set HOME).");
        return ExitRefused;
    }
    SetHelpFile(TextFromPath(HelpFilePath));
    ReplaceSampleStub(DataFileName, FindCompanionFile(ProgramDir, DirectoryOf(ProgramPath), "SAMPLES.DAT"));
    if (!OpenOrCreateDataFile(DataFileName)) return ExitRefused;
    // The counter may lag the newest quirl after a stop before it reached the file.
    RaiseNextSerial();

    // The DOS screen saved at start is the terminal's alternate screen, entered here and
    // left at shutdown.
    switch (StartTerminal()) {
        case TerminalStart::Started: break;
        case TerminalStart::TooSmall:
            CloseDataFile();
            return ExitRefused;
        case TerminalStart::NotATerminal:
            CloseDataFile();
            ConsoleLine("Quirls needs a terminal.");
            return ExitRefused;
    }
    ApplyScreenSettings();
    ReminderRun = request.reminderRun;
    if (!SplashAndPassword()) {
        CloseDataFile();
        StopTerminal();
        return ExitRefused;
    }
    BuildMainScreen();

    if (ReminderRun || Settings.CheckReminders) FindDueReminders(ReminderRun);
    if (ReminderRun) {
        Text appointment = AppointmentNow();
        // A reminder run with nothing due ends by itself, without waiting for a key.
        if (GroupSize() == 0 && appointment.empty()) {
            Shutdown();
            return 0;
        }
        if (!appointment.empty()) Warning("Appointment: " + appointment);
    }

    RunMainLoop();
    Shutdown();
    return 0;
}

}  // namespace quirls
