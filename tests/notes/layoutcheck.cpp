// The layout check: header block, settings record, quirl list with each quirl's blocks,
// word lists against the body text, QuirlCount, the ToDo record, the appointment tree, and
// the free chain.
#include "tests/notes/layoutcheck.h"

#include <set>

namespace quirls::testing {

namespace {

struct Reader {
    const std::vector<std::uint8_t>& f;
    LayoutReport& report;

    std::uint32_t U32(std::size_t at) const {
        // Little-endian, with no range check: the caller must know that at + 3 is inside the file.
        // The top byte is widened to unsigned first, since 0x80 or more shifted by 24 does not fit
        // a 32-bit int.
        return f[at] | (f[at + 1] << 8) | (f[at + 2] << 16) | (static_cast<std::uint32_t>(f[at + 3]) << 24);
    }
    std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(f[at] | (f[at + 1] << 8)); }

    // A valid block of `type` at `pos`; its data range in [data, data + used).
    bool Block(std::int64_t pos, int type, std::size_t& data, std::size_t& used, const std::string& what) {
        // A block header takes 17 bytes: two 2-byte signatures, the 4-byte FID, the type byte,
        // then capacity and used of 4 bytes each. This test keeps the header reads below inside
        // the file. It also stops negative positions, and pos is 64 bits wide so that pos + 17
        // cannot overflow.
        if (pos <= 0 || pos + 17 > static_cast<std::int64_t>(f.size())) {
            report.problems.push_back(what + ": position " + std::to_string(pos) + " outside the file");
            return false;
        }
        const std::size_t p = static_cast<std::size_t>(pos);
        if (U16(p) != 0x01FE || U16(p + 2) != 0x01FE) {
            report.problems.push_back(what + ": bad signature at " + std::to_string(pos));
            return false;
        }
        // A block stores its own position, so one reached or copied to the wrong place is caught
        // even where the signatures match.
        if (static_cast<std::int32_t>(U32(p + 4)) != pos) {
            report.problems.push_back(what + ": FID differs at " + std::to_string(pos));
            return false;
        }
        const int blockType = f[p + 8];
        const auto capacity = static_cast<std::int32_t>(U32(p + 9));
        const auto usedBytes = static_cast<std::int32_t>(U32(p + 13));
        if (type >= 0 && blockType != type) {
            report.problems.push_back(what + ": type " + std::to_string(blockType) + " at " + std::to_string(pos) +
                                      ", expected " + std::to_string(type));
            return false;
        }
        // Used must fit the capacity and the capacity the file, so that the caller can read [data,
        // data + used). Four is the least capacity because a free block keeps the position of the
        // next one in its data. On failure data and used keep the caller's values.
        if (capacity < 4 || usedBytes < 0 || usedBytes > capacity ||
            p + 17 + static_cast<std::size_t>(capacity) > f.size()) {
            report.problems.push_back(what + ": bad capacity/used at " + std::to_string(pos));
            return false;
        }
        data = p + 17;
        used = static_cast<std::size_t>(usedBytes);
        return true;
    }
};

// CRC-16 with polynomial 0x1021, start value 0 and the high bit first. Small letters are folded to
// capitals before hashing, so "a" and "A" both give 0x58E5.
std::uint16_t Crc(const std::string& word) {
    std::uint16_t crc = 0;
    for (unsigned char c : word) {
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
        crc ^= static_cast<std::uint16_t>(c << 8);
        for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

// Compares ASCII ranges itself, so the locale has no say; a byte above 127 separates words.
bool Alnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

LayoutReport CheckLayout(const std::vector<std::uint8_t>& file, bool afterCrash) {
    LayoutReport report;
    if (file.size() < 4 + 17 + 33) {
        report.problems.push_back("file too short");
        return report;
    }
    Reader r{file, report};
    std::size_t hd = 0, hu = 0;
    if (!r.Block(r.U32(0), 0, hd, hu, "header block")) return report;
    // The last header field read lies at offsets 25 to 28, hence 29 bytes.
    if (hu < 29) {
        report.problems.push_back("header block too short");
        return report;
    }
    const auto firstQuirl = static_cast<std::int32_t>(r.U32(hd + 1));
    const auto freeHead = static_cast<std::int32_t>(r.U32(hd + 5));
    const auto settingsPos = static_cast<std::int32_t>(r.U32(hd + 13));
    std::size_t sd = 0, su = 0;
    // Stays -1 when the settings record is bad or ends before the field at 231 to 234. No number
    // of listed quirls equals -1, so the comparison further down then fails too, unless afterCrash
    // is set.
    std::int32_t quirlCount = -1;
    if (r.Block(settingsPos, 6, sd, su, "settings record") && su >= 235) quirlCount = static_cast<std::int32_t>(r.U32(sd + 231));

    std::set<std::int32_t> owned;   // every block reached, to find one owned twice
    // Position 0 stands for no block and is not recorded. A failed insert means two owners, or a
    // list that has come back to a block it already passed.
    auto own = [&](std::int32_t pos, const std::string& what) {
        if (pos != 0 && !owned.insert(pos).second) report.problems.push_back(what + ": block " + std::to_string(pos) + " owned twice");
    };
    own(static_cast<std::int32_t>(r.U32(0)), "header");
    own(settingsPos, "settings");
    // A quirl record needs at least 17 + 26 = 43 bytes, so the file's size bounds the length of a
    // sound list. A file of 4300 bytes gives 101, and the walk stops once 102 records are counted.
    const std::size_t maxSteps = file.size() / 43 + 1;
    for (std::int32_t pos = firstQuirl; pos != 0;) {
        if (static_cast<std::size_t>(report.quirls) > maxSteps) {
            report.problems.push_back("the quirl list loops");
            break;
        }
        std::size_t d = 0, u = 0;
        const std::string name = "quirl at " + std::to_string(pos);
        if (!r.Block(pos, 1, d, u, name)) break;
        own(pos, name);
        ++report.quirls;
        if (u != 26) report.problems.push_back(name + ": record of " + std::to_string(u) + " bytes");
        const auto next = static_cast<std::int32_t>(r.U32(d));
        const auto bodyPos = static_cast<std::int32_t>(r.U32(d + 4));
        const auto indexPos = static_cast<std::int32_t>(r.U32(d + 8));
        const auto settings = static_cast<std::int32_t>(r.U32(d + 12));
        const int hasReminder = file[d + 24], project = file[d + 25];
        std::size_t qd = 0, qu = 0;
        bool encrypted = false;
        if (r.Block(settings, 7, qd, qu, name + " settings")) {
            own(settings, name + " settings");
            if (qu != 19) report.problems.push_back(name + ": settings of " + std::to_string(qu) + " bytes");
            encrypted = (file[qd + 15] & 2) != 0;
            // HasReminder must be 1 exactly when the settings' Activate is not zero. The second
            // half catches a value such as 2 beside an Activate of zero, which the first
            // comparison alone would let through.
            if ((r.U32(qd + 8) != 0) != (hasReminder == 1) || (hasReminder != 0 && hasReminder != 1))
                report.problems.push_back(name + ": HasReminder differs from Activate");
            if (file[qd + 18] != project) report.problems.push_back(name + ": Project differs from the settings");
        }
        // The hashes the word list should hold, rebuilt from the body in text order with repeated
        // words kept.
        std::vector<std::uint16_t> expected;
        std::size_t bd = 0, bu = 0;
        if (r.Block(bodyPos, 2, bd, bu, name + " body")) {
            own(bodyPos, name + " body");
            std::size_t i = 0;
            while (i < bu) {
                // The body is a run of lines, each a length byte followed by that many characters.
                // The length byte is read as it stands even in an encrypted quirl; just the
                // characters are inverted.
                std::size_t len = file[bd + i++];
                if (i + len > bu) {
                    report.problems.push_back(name + ": a line runs past the body");
                    break;
                }
                std::string word;
                // Runs one step past the line, where a made-up space closes the last word, so no
                // word spans two lines. For "a dog", k goes from 0 to 5 and two hashes result.
                for (std::size_t k = 0; k <= len; ++k) {
                    unsigned char c = k < len ? file[bd + i + k] : ' ';
                    if (k < len && encrypted) c ^= 0xFF;
                    if (Alnum(c)) word += static_cast<char>(c);
                    else if (!word.empty()) {
                        // Words after the first 1999 are left out of the comparison list, so a
                        // stored list has to stop there as well.
                        if (expected.size() < 1999) expected.push_back(Crc(word));
                        word.clear();
                    }
                }
                i += len;
            }
        }
        if (indexPos != 0) {
            std::size_t wd = 0, wu = 0;
            if (r.Block(indexPos, 3, wd, wu, name + " word list")) {
                own(indexPos, name + " word list");
                const std::size_t count = wu >= 2 ? r.U16(wd) : 0;
                if (wu != 2 + 2 * count) report.problems.push_back(name + ": word list Used is not 2 + 2 x count");
                std::vector<std::uint16_t> stored;
                // Bounded by Used as well as by count, so a wrong count cannot lead the reads past
                // the block's data. With Used 6 and a count of 5, two entries are read.
                for (std::size_t k = 0; k < count && 2 + 2 * k + 1 < wu; ++k) stored.push_back(r.U16(wd + 2 + 2 * k));
                // Compares order and repeats too, not just which hashes occur.
                if (stored != expected) report.problems.push_back(name + ": word list differs from the text");
            }
        }
        pos = next;
    }
    // The ToDo list: one type-10 block of a layout byte (0 to 2), a count up to 200 and
    // exactly that many 100-byte entries.
    const auto toDoPos = hu >= 25 ? static_cast<std::int32_t>(r.U32(hd + 21)) : 0;
    if (toDoPos != 0) {
        std::size_t td = 0, tu = 0;
        if (r.Block(toDoPos, 10, td, tu, "ToDo list")) {
            own(toDoPos, "ToDo list");
            const std::size_t count = tu >= 3 ? r.U16(td + 1) : 0;
            if (tu < 3 || file[td] > 2) report.problems.push_back("ToDo list: bad layout byte");
            else if (count > 200) report.problems.push_back("ToDo list: more than 200 entries");
            else if (tu != 3 + 100 * count) report.problems.push_back("ToDo list: Used is not 3 + 100 x count");
            else report.toDoEntries = static_cast<int>(count);
        }
    }
    if (!afterCrash && quirlCount != report.quirls)
        report.problems.push_back("QuirlCount " + std::to_string(quirlCount) + " but " + std::to_string(report.quirls) + " quirls listed");

    // The appointment tree: an index of 557 bytes with its used month entries at the front,
    // each naming a month record of 127 bytes of that month, whose days name day records of
    // 1445 bytes of that date with 32 slots and at least one text.
    const auto appointmentsPos = hu >= 29 ? static_cast<std::int32_t>(r.U32(hd + 25)) : 0;
    std::size_t ad = 0, au = 0;
    if (appointmentsPos != 0 && r.Block(appointmentsPos, 11, ad, au, "appointment index")) {
        own(appointmentsPos, "appointment index");
        if (au != 557) report.problems.push_back("appointment index of " + std::to_string(au) + " bytes");
        std::set<std::pair<int, int>> months;
        bool ended = false;
        // Entries of 15 bytes follow one leading byte, so the 36 of them end at offset 541 of the
        // 557. With another size the offsets mean nothing and no entry is read.
        for (int i = 0; i < 36 && au == 557; ++i) {
            const std::size_t e = ad + 1 + 15 * static_cast<std::size_t>(i);
            const int year = r.U16(e), month = file[e + 2];
            const auto monthPos = static_cast<std::int32_t>(r.U32(e + 3));
            // An empty entry does not end the loop: the rest are still visited to find a used one
            // behind it.
            if (monthPos == 0) {
                ended = true;
                continue;
            }
            const std::string name = "month " + std::to_string(year) + "-" + std::to_string(month);
            if (ended) report.problems.push_back(name + ": entry after an empty one");
            if (!months.insert({year, month}).second) report.problems.push_back(name + ": two entries");
            std::size_t md = 0, mu = 0;
            if (!r.Block(monthPos, 13, md, mu, name)) continue;
            own(monthPos, name);
            ++report.appointmentMonths;
            // 127 bytes are the year, the month and 31 day positions of 4 bytes: 3 + 124.
            if (mu != 127 || r.U16(md) != year || file[md + 2] != month) {
                report.problems.push_back(name + ": record does not match its entry");
                continue;
            }
            int days = 0;
            for (int d = 1; d <= 31; ++d) {
                const auto dayPos = static_cast<std::int32_t>(r.U32(md + 3 + 4 * static_cast<std::size_t>(d - 1)));
                if (dayPos == 0) continue;
                // Counted before the day's block is checked, so a month whose days are all damaged
                // is not also reported as having none.
                ++days;
                const std::string dayName = name + "-" + std::to_string(d);
                std::size_t dd = 0, du = 0;
                if (!r.Block(dayPos, 14, dd, du, dayName)) continue;
                own(dayPos, dayName);
                ++report.appointmentDays;
                if (du != 1445 || r.U16(dd) != year || file[dd + 2] != month || file[dd + 3] != d || file[dd + 4] != 32) {
                    report.problems.push_back(dayName + ": record does not match its month");
                    continue;
                }
                bool any = false;
                for (int s = 0; s < 32; ++s) {
                    const std::size_t slot = dd + 5 + 45 * static_cast<std::size_t>(s);
                    // Slots are half hours from 6:00 on: slot 5 must say 8:30 and slot 31, the
                    // last, 21:30.
                    if (file[slot] != 6 + s / 2 || file[slot + 1] != (s % 2) * 30) report.problems.push_back(dayName + ": slot time");
                    // A slot of 45 bytes spends three on hour, minute and text length, which
                    // leaves 42 for the text.
                    if (file[slot + 2] > 42) report.problems.push_back(dayName + ": slot text too long");
                    any = any || file[slot + 2] != 0;
                }
                if (!any) report.problems.push_back(dayName + ": a day record without appointments");
            }
            if (days == 0) report.problems.push_back(name + ": a month record without days");
        }
    }

    std::set<std::int32_t> seen;
    // The first 4 data bytes of a free block name the next one, and 0 ends the chain. Remembering
    // the positions seen stops a loop at its first repeat.
    for (std::int32_t pos = freeHead; pos != 0;) {
        if (!seen.insert(pos).second) {
            report.problems.push_back("the free chain loops");
            break;
        }
        std::size_t d = 0, u = 0;
        if (!r.Block(pos, 5, d, u, "free block")) break;
        if (u != 4) report.problems.push_back("free block with Used " + std::to_string(u));
        if (owned.count(pos)) report.problems.push_back("free block " + std::to_string(pos) + " still owned");
        ++report.freeBlocks;
        report.freeChain.push_back(pos);
        pos = static_cast<std::int32_t>(r.U32(d));
    }
    return report;
}

}  // namespace quirls::testing
