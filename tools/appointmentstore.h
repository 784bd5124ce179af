// The appointment store: the calendar's records in the data file, with no screen.
//
// Three levels hang from the header's AppointmentsPos: an index of up to 36 months (block
// type 11, 557 bytes), a record per month with the addresses of its days (type 13, 127
// bytes) and a record per day with 32 half-hour slots from 06:00 to 21:30 (type 14, 1445
// bytes). A day with no text in any slot has no record, and a month with no day no record
// and no entry in the index; the used entries of the index are packed at its front.
//
// The file names a consistent tree after every stored day: the new day, month and index
// records are written and made safe first, AppointmentsPos is switched to the new index in
// one header write, and only then are the old records freed. A stop at any point leaves
// either the old tree or the new one reachable, never a freed block.
//
// The store holds the index, today's date, and one loaded month with one loaded day, as
// the calendar, the reminder search, the reminder monitors and the recovery tool use it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "datafile/bytes.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace quirls {

inline constexpr int AppointmentSlots = 32;
inline constexpr int MonthTableSize = 36;
inline constexpr int SlotTextWidth = 43;       // a length byte and up to 42 characters
inline constexpr int SlotTextEntered = 30;     // what the day editor lets the user type

// Slot s (0-based) is at 6:00 + s half hours.
inline constexpr int SlotHour(int slot) { return 6 + slot / 2; }
inline constexpr int SlotMinute(int slot) { return slot % 2 == 0 ? 0 : 30; }

struct MonthEntry {
    std::uint16_t Year = 0;
    std::uint8_t Month = 0;
    std::int32_t Address = 0;   // of the month record; 0: the entry is empty
    std::array<std::uint8_t, 8> Reserved{};
};

// The appointment index, 557 bytes (block type 11):
//   at   size  field
//    0    1    Version        written as 1, not looked at when read
//    1  540    Months         36 entries of 15 bytes (below)
//  541   16    Reserved       zeros
// A month entry, 15 bytes:
//    0    2    Year
//    2    1    Month          1-12
//    3    4    Address        of the month record; 0: the entry is empty
//    7    8    Reserved       zeros
struct AppointmentIndex {
    static constexpr int Size = 557;
    static constexpr int EntrySize = 15;
    static constexpr RecordField VersionField = FirstField(1),
                                 MonthsField = After(VersionField, MonthTableSize * EntrySize),
                                 ReservedField = After(MonthsField, 16);
    static_assert(ReservedField.End() == Size);
    static constexpr RecordField EntryYearField = FirstField(2), EntryMonthField = After(EntryYearField, 1),
                                 EntryAddressField = After(EntryMonthField, 4),
                                 EntryReservedField = After(EntryAddressField, 8);
    static_assert(EntryReservedField.End() == EntrySize);

    std::uint8_t Version = 1;   // written as 1, not looked at when read
    std::array<MonthEntry, MonthTableSize> Months{};
    std::array<std::uint8_t, 16> Reserved{};

    std::array<std::uint8_t, Size> Encode() const;
    // The entries after the first empty one are dropped: no walk ever reaches them.
    static AppointmentIndex Decode(std::span<const std::uint8_t> bytes);

    int UsedEntries() const;
    // The place of the month's entry, or -1.
    int Find(int year, int month) const;
    // Takes the entry out; the later ones move one place to the front.
    void Remove(int place);
};

// A month record, 127 bytes (block type 13):
//   at  size  field
//    0   2    Year
//    2   1    Month
//    3 124    Days           31 addresses of day records, days 1-31; 0: none
struct AppointmentMonth {
    static constexpr int Size = 127;
    static constexpr RecordField YearField = FirstField(2), MonthField = After(YearField, 1),
                                 DaysField = After(MonthField, 31 * 4);
    static_assert(DaysField.End() == Size);

    std::uint16_t Year = 0;
    std::uint8_t Month = 0;
    std::array<std::int32_t, 31> Days{};   // day record addresses of days 1-31; 0: none

    std::array<std::uint8_t, Size> Encode() const;
    static AppointmentMonth Decode(std::span<const std::uint8_t> bytes);
    bool IsEmpty() const;
};

struct AppointmentSlot {
    std::uint8_t Hour = 0;
    std::uint8_t Minute = 0;
    Text Line;   // empty: no appointment
};

// A day record, 1445 bytes (block type 14):
//   at   size  field
//    0     2   Year
//    2     1   Month
//    3     1   Day
//    4     1   SlotCount      written as 32
//    5  1440   Slots          32 slots of 45 bytes (below), from 06:00 every half hour
// A slot, 45 bytes:
//    0     1   Hour
//    1     1   Minute
//    2    43   Text           a length byte and up to 42 characters; empty: no appointment
struct AppointmentDay {
    static constexpr int Size = 1445;
    static constexpr int SlotSize = 45;
    static constexpr RecordField YearField = FirstField(2), MonthField = After(YearField, 1),
                                 DayField = After(MonthField, 1), SlotCountField = After(DayField, 1),
                                 SlotsField = After(SlotCountField, AppointmentSlots * SlotSize);
    static_assert(SlotsField.End() == Size);
    static constexpr RecordField SlotHourField = FirstField(1), SlotMinuteField = After(SlotHourField, 1),
                                 SlotTextField = After(SlotMinuteField, SlotTextWidth);
    static_assert(SlotTextField.End() == SlotSize);

    std::uint16_t Year = 0;
    std::uint8_t Month = 0;
    std::uint8_t Day = 0;
    std::array<AppointmentSlot, AppointmentSlots> Slots;

    // An empty day of that date, its slot times filled in.
    static AppointmentDay Empty(int year, int month, int day);
    std::array<std::uint8_t, Size> Encode() const;
    // The slot times are those of the slot's place, whatever a damaged record holds.
    static AppointmentDay Decode(std::span<const std::uint8_t> bytes);
    bool IsEmpty() const;
    // The packed date-time of a slot.
    std::uint32_t SlotTime(int slot) const;
};

class AppointmentStore {
public:
    // Reads the index named by AppointmentsPos (0: an empty table), takes today's date from
    // the clock and loads today's month.
    void Load();
    void SetToday(const DateTime& today);
    const DateTime& Today() const { return today_; }
    const AppointmentIndex& Index() const { return index_; }

    // A month or day with no record comes in empty; the one loaded already is not read again.
    void LoadMonth(int year, int month);
    void LoadDay(int year, int month, int day);   // loads its month first
    const AppointmentMonth& Month() const { return month_; }
    AppointmentDay& Day() { return day_; }
    // The day has a record, so at least one appointment.
    bool HasAppointments(int year, int month, int day);

    // Stores the loaded day after its slots were edited or cleared, and its month and the
    // index with it. A new month with all 36 places of the index taken is not stored: the
    // warning "Month table overflow: Purge old Months NOW!", and the loaded day comes back
    // empty (false). Filling the 35th or 36th place warns "Month table full: Purge old
    // Months soon!".
    bool StoreDay();
    // Clears days first to last of the loaded month, stored in one step as StoreDay would
    // store each of them.
    void ClearDays(int first, int last);

    // The text of the slot at that time of its day: minutes are rounded down to the half
    // hour; hours outside 6-21 have none.
    Text TextAt(std::uint32_t stamp);

private:
    void CommitMonth(int place, std::vector<std::int32_t> freed);

    AppointmentIndex index_;
    DateTime today_;
    AppointmentMonth month_;
    AppointmentDay day_;
    bool monthLoaded_ = false;
    bool dayLoaded_ = false;
};

// Hands every appointment time from today on to `add`: the days of the current month from
// today and every day of a later month, walking the index from its first entry.
void AddAppointmentAlarms(AppointmentStore& store, const std::function<void(std::int32_t)>& add);
// The same into the program's alarm queue (AddAlarmTime).
void AddAppointmentAlarms(AppointmentStore& store);

// The appointment text of the current half hour, from the data file.
Text AppointmentTextNow();
// Makes the due-reminder search fill the alarm queue with the appointment times (from a
// store freshly read from the data file) before it scans the quirls.
void InstallAppointmentAlarmFeed();

}  // namespace quirls
