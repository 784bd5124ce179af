// A fresh data file in a temporary directory, a plain-lines editor and captured warnings:
// what the import, export and quirl dialog tests share.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "notes/editorlink.h"
#include "notes/group.h"
#include "notes/quirl.h"
#include "platform/country.h"
#include "platform/headless.h"
#include "platform/report.h"
#include "tui/datetime.h"

namespace quirls {

// Gives each test its own data file in a temporary directory, a fixed clock and an in-memory
// editor, then takes them down again. The editor, clock and warning handler are installed as
// program-wide hooks, so a test works on the same global group and current settings as the code it
// checks. Store sends a quirl through the editor and CurrentQuirlSettings into the file, and
// Members steps through the group to read them back the same way. Warnings collect in a
// namespace-level vector because the handler is a lambda without captures.
inline std::vector<Text> CapturedWarnings;

inline DateStamp At(int year, int month, int day, int hour, int minute, int second = 0) {
    DateTime when;
    when.year = year;
    when.month = month;
    when.day = day;
    when.hour = hour;
    when.minute = minute;
    when.second = second;
    return PackDateTime(when);
}

// "Now" in these tests: 20 December 2026, 10:00.
inline DateTime FixedNowTime() {
    DateTime when;
    when.year = 2026;
    when.month = 12;
    when.day = 20;
    when.hour = 10;
    return when;
}
inline DateStamp FixedNow() { return PackDateTime(FixedNowTime()); }

struct StoredQuirl {
    std::vector<Text> lines;
    QuirlSettings settings;
    QuirlRecord record;
};

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless();
        Country = CountryInfo{};
        SetClockOverride(FixedNowTime());
        dir = std::filesystem::temp_directory_path() /
              ("quirls-groupfile-" + std::to_string(std::random_device{}()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier run left under the same name, so the data file starts in an
        // empty directory.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::string data = (dir / "QUIRLS.DAT").string();
        CreateDataFile(data);
        // A failure here leaves SetUp at once; gtest then skips the test body but still runs
        // TearDown.
        ASSERT_EQ(OpenDataFile(data), 0);
        SetEditorLink(&editor);
        CapturedWarnings.clear();
        SetWarningHandler([](const Text& text) { CapturedWarnings.push_back(text); });
        TheGroup().ClearGroup();
        CurrentQuirlSettings.Init();
    }
    void TearDown() override {
        // The group is reset while the data file is open and the editor linked; the directory goes
        // last, after the file is closed.
        TheGroup().GoToMember(0);
        TheGroup().ClearGroup();
        CloseDataFile();
        SetWarningHandler(nullptr);
        SetEditorLink(nullptr);
        SetClockOverride(std::nullopt);
        std::filesystem::remove_all(dir);
    }

    // Settings as a new quirl gets them, dirty.
    static QuirlSettings Defaults() {
        QuirlSettings s;
        s.Init();
        return s;
    }
    // Saves a quirl from the New record; it becomes the last member.
    void Store(std::vector<Text> lines, const QuirlSettings& settings) {
        // Must come before the text and settings are set, since moving to a member replaces both.
        TheGroup().GoToMember(0);
        editor.SetText(std::move(lines));
        CurrentQuirlSettings = settings;
        CurrentQuirlSettings.dirty = true;
        TheGroup().SaveCurrent(true);
    }
    // Every member as stored, in group order; the New record is shown afterwards.
    std::vector<StoredQuirl> Members() {
        std::vector<StoredQuirl> out;
        Group& group = TheGroup();
        for (std::uint16_t i = 1; i <= group.MemberCount(); ++i) {
            group.GoToMember(i);
            // Lines and settings are what GoToMember loaded; the record is read separately from
            // its position in the file.
            out.push_back({editor.lines, CurrentQuirlSettings, ReadQuirlRecord(group.Member(i).Position)});
        }
        group.GoToMember(0);
        return out;
    }

    Text Path(const std::string& name) const { return TextFromPath((dir / name).string()); }
    void WriteBytes(const std::string& name, const std::string& bytes) const {
        // The temporary stream closes at the end of the statement, so the bytes are written out
        // before a test imports the file.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    std::string ReadBytes(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path dir;
    MemoryEditor editor;
    std::vector<Text>& warnings = CapturedWarnings;
};

}  // namespace quirls
