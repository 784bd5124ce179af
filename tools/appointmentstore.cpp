// The appointment store: record layouts, loading, the write order that keeps the tree on
// disk consistent after every stored day, and the alarm feed.
//
// Invariants: the loaded day belongs to the loaded month; a day address in a month is not
// 0 only when that day has a record with at least one text; the index holds its used
// entries at the front, each naming a month record with at least one day.
#include "tools/appointmentstore.h"

#include <algorithm>

#include "datafile/blockfile.h"
#include "datafile/bytes.h"
#include "notes/alarmqueue.h"
#include "notes/find.h"
#include "platform/report.h"
#include "tui/datetime.h"

namespace quirls {

namespace {

// A record is read into a buffer of its full size; a shorter one reads its missing bytes
// as 0, a longer one is a damaged file (ReadBlock's fatal "File corrupted: USED").
template <std::size_t N>
std::array<std::uint8_t, N> ReadRecord(std::int32_t position) {
    std::array<std::uint8_t, N> bytes{};
    ReadBlock(position, bytes.data(), bytes.size());
    return bytes;
}

template <std::size_t N>
std::int32_t WriteRecord(const std::array<std::uint8_t, N>& bytes, std::uint8_t type) {
    std::int32_t position = 0;
    BlockWriter writer;
    writer.Init(position, static_cast<std::int32_t>(N), type);
    writer.Put(bytes.data(), bytes.size());
    writer.Done();
    return position;
}

template <std::size_t N>
std::array<std::uint8_t, N> Padded(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, N> b{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), N), b.begin());
    return b;
}

}  // namespace

// --- Records ----------------------------------------------------------------------------

std::array<std::uint8_t, AppointmentIndex::Size> AppointmentIndex::Encode() const {
    std::array<std::uint8_t, Size> b{};
    b[VersionField.at] = Version;
    for (int i = 0; i < MonthTableSize; ++i) {
        std::uint8_t* e = &b[MonthsField.at + i * EntrySize];
        const MonthEntry& m = Months[i];
        PutU16(e + EntryYearField.at, m.Year);
        e[EntryMonthField.at] = m.Month;
        PutI32(e + EntryAddressField.at, m.Address);
        std::copy(m.Reserved.begin(), m.Reserved.end(), e + EntryReservedField.at);
    }
    std::copy(Reserved.begin(), Reserved.end(), b.begin() + ReservedField.at);
    return b;
}

AppointmentIndex AppointmentIndex::Decode(std::span<const std::uint8_t> bytes) {
    const auto b = Padded<Size>(bytes);
    AppointmentIndex index;
    index.Version = b[VersionField.at];
    bool ended = false;
    for (int i = 0; i < MonthTableSize; ++i) {
        const std::uint8_t* e = &b[MonthsField.at + i * EntrySize];
        MonthEntry m;
        m.Year = GetU16(e + EntryYearField.at);
        m.Month = e[EntryMonthField.at];
        m.Address = GetI32(e + EntryAddressField.at);
        std::copy(e + EntryReservedField.at, e + EntryReservedField.End(), m.Reserved.begin());
        if (m.Address == 0) ended = true;
        if (!ended) index.Months[i] = m;
    }
    std::copy_n(b.begin() + ReservedField.at, index.Reserved.size(), index.Reserved.begin());
    return index;
}

int AppointmentIndex::UsedEntries() const {
    int used = 0;
    while (used < MonthTableSize && Months[used].Address != 0) ++used;
    return used;
}

int AppointmentIndex::Find(int year, int month) const {
    for (int i = 0; i < MonthTableSize && Months[i].Address != 0; ++i)
        if (Months[i].Year == year && Months[i].Month == month) return i;
    return -1;
}

void AppointmentIndex::Remove(int place) {
    std::move(Months.begin() + place + 1, Months.end(), Months.begin() + place);
    Months.back() = MonthEntry();
}

std::array<std::uint8_t, AppointmentMonth::Size> AppointmentMonth::Encode() const {
    std::array<std::uint8_t, Size> b{};
    PutU16(&b[YearField.at], Year);
    b[MonthField.at] = Month;
    for (int d = 0; d < 31; ++d) PutI32(&b[DaysField.at + 4 * d], Days[d]);
    return b;
}

AppointmentMonth AppointmentMonth::Decode(std::span<const std::uint8_t> bytes) {
    const auto b = Padded<Size>(bytes);
    AppointmentMonth m;
    m.Year = GetU16(&b[YearField.at]);
    m.Month = b[MonthField.at];
    for (int d = 0; d < 31; ++d) m.Days[d] = GetI32(&b[DaysField.at + 4 * d]);
    return m;
}

bool AppointmentMonth::IsEmpty() const {
    return std::all_of(Days.begin(), Days.end(), [](std::int32_t a) { return a == 0; });
}

AppointmentDay AppointmentDay::Empty(int year, int month, int day) {
    AppointmentDay d;
    d.Year = static_cast<std::uint16_t>(year);
    d.Month = static_cast<std::uint8_t>(month);
    d.Day = static_cast<std::uint8_t>(day);
    for (int s = 0; s < AppointmentSlots; ++s) {
        d.Slots[s].Hour = static_cast<std::uint8_t>(SlotHour(s));
        d.Slots[s].Minute = static_cast<std::uint8_t>(SlotMinute(s));
    }
    return d;
}

std::array<std::uint8_t, AppointmentDay::Size> AppointmentDay::Encode() const {
    std::array<std::uint8_t, Size> b{};
    PutU16(&b[YearField.at], Year);
    b[MonthField.at] = Month;
    b[DayField.at] = Day;
    b[SlotCountField.at] = AppointmentSlots;
    for (int s = 0; s < AppointmentSlots; ++s) {
        std::uint8_t* p = &b[SlotsField.at + s * SlotSize];
        p[SlotHourField.at] = Slots[s].Hour;
        p[SlotMinuteField.at] = Slots[s].Minute;
        PutTextField(p + SlotTextField.at, SlotTextWidth, Slots[s].Line);
    }
    return b;
}

AppointmentDay AppointmentDay::Decode(std::span<const std::uint8_t> bytes) {
    const auto b = Padded<Size>(bytes);
    AppointmentDay d = Empty(GetU16(&b[YearField.at]), b[MonthField.at], b[DayField.at]);
    for (int s = 0; s < AppointmentSlots; ++s)
        d.Slots[s].Line = GetTextField(&b[SlotsField.at + s * SlotSize + SlotTextField.at], SlotTextWidth);
    return d;
}

bool AppointmentDay::IsEmpty() const {
    return std::all_of(Slots.begin(), Slots.end(), [](const AppointmentSlot& s) { return s.Line.empty(); });
}

std::uint32_t AppointmentDay::SlotTime(int slot) const {
    DateTime t;
    t.year = Year;
    t.month = Month;
    t.day = Day;
    t.hour = Slots[slot].Hour;
    t.minute = Slots[slot].Minute;
    return PackDateTime(t);
}

// --- The store ----------------------------------------------------------------------------

void AppointmentStore::Load() {
    const std::int32_t at = Data.Header.AppointmentsPos;
    index_ = at == 0 ? AppointmentIndex() : AppointmentIndex::Decode(ReadRecord<AppointmentIndex::Size>(at));
    monthLoaded_ = dayLoaded_ = false;
    SetToday(CurrentDateTime());
    LoadMonth(today_.year, today_.month);
}

void AppointmentStore::SetToday(const DateTime& today) {
    today_ = DateTime();
    today_.year = today.year;
    today_.month = today.month;
    today_.day = today.day;
    today_.weekday = today.weekday;
}

void AppointmentStore::LoadMonth(int year, int month) {
    if (monthLoaded_ && month_.Year == year && month_.Month == month) return;
    const int place = index_.Find(year, month);
    month_ = place < 0 ? AppointmentMonth() : AppointmentMonth::Decode(ReadRecord<AppointmentMonth::Size>(index_.Months[place].Address));
    // The record is reached through the entry: the entry's date is the month's.
    month_.Year = static_cast<std::uint16_t>(year);
    month_.Month = static_cast<std::uint8_t>(month);
    monthLoaded_ = true;
    dayLoaded_ = false;
}

void AppointmentStore::LoadDay(int year, int month, int day) {
    LoadMonth(year, month);
    if (dayLoaded_ && day_.Day == day) return;
    const std::int32_t at = day >= 1 && day <= 31 ? month_.Days[day - 1] : 0;
    if (at == 0) {
        day_ = AppointmentDay::Empty(year, month, day);
    } else {
        day_ = AppointmentDay::Decode(ReadRecord<AppointmentDay::Size>(at));
        day_.Year = static_cast<std::uint16_t>(year);
        day_.Month = static_cast<std::uint8_t>(month);
        day_.Day = static_cast<std::uint8_t>(day);
    }
    dayLoaded_ = true;
}

bool AppointmentStore::HasAppointments(int year, int month, int day) {
    LoadMonth(year, month);
    return day >= 1 && day <= 31 && month_.Days[day - 1] != 0;
}

bool AppointmentStore::StoreDay() {
    const int d = day_.Day;
    const bool empty = day_.IsEmpty();
    std::int32_t& address = month_.Days[d - 1];
    if (empty && address == 0) return true;   // nothing was stored, nothing is
    const int place = index_.Find(month_.Year, month_.Month);
    if (place < 0 && index_.UsedEntries() == MonthTableSize) {
        ReportWarning("Month table overflow: Purge old Months NOW!");
        day_ = AppointmentDay::Empty(day_.Year, day_.Month, d);
        return false;
    }
    std::vector<std::int32_t> freed{address};
    address = empty ? 0 : WriteRecord(day_.Encode(), BlockTypeAppointmentDay);
    CommitMonth(place, std::move(freed));
    return true;
}

void AppointmentStore::ClearDays(int first, int last) {
    std::vector<std::int32_t> freed;
    for (int d = std::max(first, 1); d <= std::min(last, 31); ++d) {
        if (month_.Days[d - 1] != 0) freed.push_back(month_.Days[d - 1]);
        month_.Days[d - 1] = 0;
    }
    if (dayLoaded_ && day_.Day >= first && day_.Day <= last) day_ = AppointmentDay::Empty(day_.Year, day_.Month, day_.Day);
    if (freed.empty()) return;
    CommitMonth(index_.Find(month_.Year, month_.Month), std::move(freed));
}

// Writes the loaded month (or takes its entry out when it has no day left) and a new index,
// makes them safe, switches AppointmentsPos to the new index and only then frees the
// replaced records. `place` is the month's entry, -1 for a new month (a place is free).
void AppointmentStore::CommitMonth(int place, std::vector<std::int32_t> freed) {
    int filled = -1;
    if (place >= 0) freed.push_back(index_.Months[place].Address);
    if (month_.IsEmpty()) {
        if (place >= 0) index_.Remove(place);
    } else {
        const std::int32_t at = WriteRecord(month_.Encode(), BlockTypeAppointmentMonth);
        if (place < 0) {
            place = filled = index_.UsedEntries();
            index_.Months[place] = MonthEntry{month_.Year, month_.Month, 0, {}};
        }
        index_.Months[place].Address = at;
    }
    index_.Version = 1;
    const std::int32_t indexAt = WriteRecord(index_.Encode(), BlockTypeAppointmentIndex);
    FlushDataFile();   // the new records are on disk before the header names them
    freed.push_back(Data.Header.AppointmentsPos);
    Data.Header.AppointmentsPos = indexAt;
    WriteHeaderBlock();
    // Index first, days last, the reverse of their writing: at the front of the free chain
    // the next store finds room for its day, month and index in the space they leave.
    for (auto at = freed.rbegin(); at != freed.rend(); ++at) FreeBlock(*at);
    FlushDataFile();
    if (filled >= MonthTableSize - 2) ReportWarning("Month table full: Purge old Months soon!");
}

Text AppointmentStore::TextAt(std::uint32_t stamp) {
    const DateTime t = UnpackDateTime(stamp);
    const int minute = t.minute < 30 ? 0 : 30;
    if (t.hour < 6 || t.hour > 21 || !IsValidDate(t.month, t.day, t.year)) return Text();
    LoadDay(t.year, t.month, t.day);
    for (const AppointmentSlot& slot : day_.Slots)
        if (slot.Hour == t.hour && slot.Minute == minute) return slot.Line;
    return Text();
}

// --- The alarm feed ---------------------------------------------------------------------------

void AddAppointmentAlarms(AppointmentStore& store, const std::function<void(std::int32_t)>& add) {
    const DateTime today = store.Today();
    const AppointmentIndex index = store.Index();
    for (int i = 0; i < MonthTableSize && index.Months[i].Address != 0; ++i) {
        const MonthEntry& entry = index.Months[i];
        if (entry.Month < 1 || entry.Month > 12) continue;   // only a damaged file holds one
        int first;
        if (entry.Year == today.year && entry.Month == today.month) first = today.day;
        else if (entry.Year > today.year || (entry.Year == today.year && entry.Month > today.month)) first = 1;
        else continue;
        for (int d = first; d <= DaysInMonth(entry.Month, entry.Year); ++d) {
            if (!store.HasAppointments(entry.Year, entry.Month, d)) continue;
            store.LoadDay(entry.Year, entry.Month, d);
            const AppointmentDay& day = store.Day();
            for (int s = 0; s < AppointmentSlots; ++s)
                if (!day.Slots[s].Line.empty()) add(static_cast<std::int32_t>(day.SlotTime(s)));
        }
    }
}

void AddAppointmentAlarms(AppointmentStore& store) {
    AddAppointmentAlarms(store, [](std::int32_t t) { AddAlarmTime(t); });
}

Text AppointmentTextNow() {
    if (Data.Header.AppointmentsPos == 0) return Text();
    AppointmentStore store;
    store.Load();
    return store.TextAt(Now());
}

void InstallAppointmentAlarmFeed() {
    AlarmHooks().Refill = [] {
        ClearAlarmQueue();
        AppointmentStore store;
        store.Load();
        AddAppointmentAlarms(store);
    };
}

}  // namespace quirls
