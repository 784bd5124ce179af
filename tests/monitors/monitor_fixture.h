// What the reminder monitor tests share: a data file of their own, a clock that stands
// at Monday 15 June 1992, 11:00:00 and moves only when the monitor waits, and a window
// that keeps the lines written and hands out the keys a test typed.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "monitors/remindermonitor.h"
#include "notes/alarmqueue.h"
#include "notes/editorlink.h"
#include "notes/quirl.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "tests/datafile/fixture.h"
#include "tools/appointmentstore.h"

namespace quirls::testing {

inline std::uint32_t At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return PackDateTime(DateTime{year, month, day, 0, hour, minute, second, 0});
}

// The test's clock: a fixed start and the milliseconds waited since.
class TestClock {
public:
    explicit TestClock(DateTime start) : start_(start) { Apply(); }
    ~TestClock() { SetClockOverride(std::nullopt); }
    void Advance(long long ms) {
        elapsedMs_ += ms;
        Apply();
    }
    long long ElapsedMs() const { return elapsedMs_; }
    void Restart() {
        elapsedMs_ = 0;
        Apply();
    }

private:
    void Apply() {
        using namespace std::chrono;
        sys_seconds t = sys_days{year{start_.year} / start_.month / start_.day} + hours{start_.hour} +
                        minutes{start_.minute} + seconds{start_.second} + seconds{elapsedMs_ / 1000};
        sys_days day = floor<days>(t);
        year_month_day ymd{day};
        hh_mm_ss hms{t - day};
        DateTime now{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                     static_cast<int>(static_cast<unsigned>(ymd.day())), 0, static_cast<int>(hms.hours().count()),
                     static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()), 0};
        now.weekday = DayOfWeek(now.year, now.month, now.day);
        SetClockOverride(now);
    }

    DateTime start_;
    long long elapsedMs_ = 0;
};

// Lines as UTF-8; every wait moves the clock on and may run the test's hook first.
class ScriptWindow : public MonitorWindow {
public:
    explicit ScriptWindow(TestClock& clock) : clock_(clock) {}

    void WriteLine(const Text& line) override { lines.push_back(ToUtf8(line)); }
    void Wait(int ms) override {
        waits.push_back(ms);
        if (onWait) onWait(ms);
        clock_.Advance(ms);
    }
    bool KeyWaiting() override { return !keys.empty(); }
    KeyText ReadKey() override {
        KeyText k = keys.front();
        keys.pop_front();
        return k;
    }
    void GiveTimeSlice() override { ++slices; }

    // The lines that start with `prefix`, in order.
    std::vector<std::string> Starting(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0) found.push_back(l);
        return found;
    }

    std::vector<std::string> lines;
    std::vector<int> waits;
    std::deque<KeyText> keys;
    std::function<void(int)> onWait;
    int slices = 0;

private:
    TestClock& clock_;
};

struct Reminder {
    std::uint32_t activate;
    std::uint8_t project = 0;
};

class MonitorFileTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        path_ = Path("QUIRLS.DAT");
        CreateDataFile(path_);
        ClearAlarmQueue();
        ClearRequestedTones();
    }
    void TearDown() override {
        CloseFile(holder_);
        ClearAlarmQueue();
        TempDirTest::TearDown();
    }

    // Opens the file as the main program does, runs `change`, and closes it again. The pause
    // first puts the change on a later tick of the file system's clock than the monitor's
    // own last close, as a user's edit always is.
    void Change(const std::function<void()>& change) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(OpenDataFile(path_), 0);
        change();
        CloseDataFile();
    }
    void AddQuirls(std::initializer_list<Reminder> reminders) {
        Change([&] {
            MemoryEditor editor;
            SetEditorLink(&editor);
            for (const Reminder& r : reminders) {
                CurrentQuirlSettings.Init();
                CurrentQuirlSettings.Activate = r.activate;
                CurrentQuirlSettings.Project = r.project;
                editor.SetText({Text("A reminder")});
                SaveNewQuirl();
            }
            SetEditorLink(nullptr);
        });
    }
    void AddAppointment(int year, int month, int day, int hour, int minute, const char* text) {
        Change([&] {
            AppointmentStore store;
            store.Load();
            store.LoadDay(year, month, day);
            store.Day().Slots[(hour - 6) * 2 + (minute >= 30 ? 1 : 0)].Line = text;
            store.StoreDay();
        });
    }
    void SetSettings(const std::function<void()>& set) { Change(set); }
    // The main program's hold on the file: an open with deny-all sharing.
    void Hold() { ASSERT_EQ(OpenFile(path_, OpenMode::ReadWriteDenyAll, holder_), 0); }
    void Release() { CloseFile(holder_); }

    std::string path_;
    FileHandle holder_;
    TestClock clock_{UnpackDateTime(At(1992, 6, 15, 11, 0))};
    ScriptWindow window_{clock_};
};

}  // namespace quirls::testing
