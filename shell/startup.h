// Start-up and shutdown of the main program: where its files are, the data file opened or
// created (the 59-byte samples rule, the access-denied retry), the colour and country
// settings that take effect at once, the "/R" switch, and the close at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quirls {

// Filled once by LocateProgramFiles; read by the rest of the program.
extern std::string ProgramPath;      // full path of the running executable
extern std::string ProgramDir;       // home of the data, help and sample files, ends in "/"
extern std::uint8_t ProgramDrive;    // no drive letters here: always 0
extern bool ReminderRun;             // started with "/R"
extern std::string DataFileName;     // ProgramDir + "QUIRLS.DAT"
extern std::string HelpFilePath;     // QUIRLS.HLP as found by the companion lookup

// Any parameter that contains "/R" in any case (x/Rx counts, -R does not): the DOS switch.
bool HasReminderSwitch(const std::vector<std::string>& parameters);

// What the command line asks for. -R and --reminders are the reminder switch in the
// Linux manner; a word that is no option keeps the DOS rule (it holds "/R" or is not
// read); --help and --version, or an option the program does not know, end the program
// at once with `endWith`, before anything is touched.
struct StartRequest {
    bool reminderRun = false;
    std::optional<int> endWith;
};
StartRequest ReadCommandLine(const std::vector<std::string>& parameters);

// Fills the start-up state from the executable and the environment. False when no data
// directory can be found or made (the program then ends).
bool LocateProgramFiles();

// Copies a file byte for byte (32,767-byte pieces) under a temporary name, gives it the
// source's date-time stamp and moves it into place complete (0600, and only where no file is:
// 80 when one is). 0, or the DOS error code of the first failure (255 for a short write).
int CopyDataFile(const std::string& source, const std::string& destination);

// The 59-byte rule: a data file of exactly 59 bytes is deleted and replaced by the samples
// when `samples` names an existing file. Any other length is left alone.
void ReplaceSampleStub(const std::string& dataFile, const std::string& samples);

// Opens the data file, creating it when it does not exist (a file of no bytes counts as
// none). False when the program must end (a refusal, exit code 1): the file is held by another program
// after the retry ("Access to ... denied!"), it cannot be opened for another reason ("Error
// while attempting to open data file NAME: " and the system's words; the file is left as it
// is), or a new file cannot be opened.
bool OpenOrCreateDataFile(const std::string& dataFile);

// "Colors:" 0 forces mono, 1 colour, 2 keeps what was detected.
std::uint8_t ColorModeFor(std::uint8_t colorsSetting, std::uint8_t detected);
// "Override DOS country info": the date order from the settings and the fixed separators.
void ApplyCountrySetting();

// Shutdown's last words on the console.
void WriteGoodbye();

// With the data file open and the screen up (terminal or headless): the colour and country
// settings, the menu tree, the working objects and the drawn main screen. TakeDownMainScreen
// disposes them again in reverse order.
void BringUpMainScreen();
// Its two halves, between which start-up shows the splash and asks for the password.
void ApplyScreenSettings();
void BuildMainScreen();
void TakeDownMainScreen();

// The whole program: start-up in its fixed order, the main loop, shutdown. Returns the
// exit code: 0, 1 for a refusal at start-up (no terminal, too small, the data file held or
// not usable, a wrong password), 2 for a wrong command line.
int RunQuirls(const std::vector<std::string>& parameters);

}  // namespace quirls
