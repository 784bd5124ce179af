// Start-up and shutdown: the parts that come before the screen and after it.
#include "shell/startup.h"

#include <cstdio>

#include "datafile/blockfile.h"
#include "datafile/report.h"
#include "datafile/settings.h"
#include "platform/clock.h"
#include "platform/country.h"
#include "platform/files.h"
#include "platform/programdir.h"
#include "platform/text.h"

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

void ConsoleLine(const std::string& utf8) {
    std::fputs((utf8 + "\n").c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

bool HasReminderSwitch(const std::vector<std::string>& parameters) {
    for (const auto& p : parameters) {
        Text upper = UpperCase(Text::FromBytes(p));
        if (upper.find(Text("/R")) != std::string::npos) return true;
    }
    return false;
}

bool LocateProgramFiles() {
    ProgramPath = ExecutablePath();
    ProgramDir = FindProgramDir();
    ProgramDrive = 0;
    if (ProgramDir.empty()) return false;
    DataFileName = ProgramDir + "QUIRLS.DAT";
    HelpFilePath = FindCompanionFile(ProgramDir, DirectoryOf(ProgramPath), "QUIRLS.HLP");
    if (HelpFilePath.empty()) HelpFilePath = ProgramDir + "QUIRLS.HLP";
    return true;
}

int CopyDataFile(const std::string& source, const std::string& destination) {
    FileHandle in, out;
    int error = OpenFile(source, OpenMode::ReadOnly, in);
    if (error != DosOk) return error;
    error = CreateFile(destination, out, 0600);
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
    CloseFile(in);
    CloseFile(out);
    if (error == DosOk) error = SetFileStamp(destination, stamp);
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

bool OpenOrCreateDataFile(const std::string& dataFile) {
    int error = OpenDataFile(dataFile);
    if (error == DosAccessDenied) {
        Delay(1000);
        error = OpenDataFile(dataFile);
        if (error == DosAccessDenied) {
            ReportWarning(Text("Access to ") + TextFromPath(dataFile) + " denied!");
            return false;
        }
    }
    if (error == DosOk) return true;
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

}  // namespace quirls
