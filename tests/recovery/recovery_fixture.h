// What the recovery tests share: a data file made by the program's own storage code, raw
// access to its bytes for the damage, the tool run in this process on it, and the import
// of its output into a fresh data file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "datafile/blockfile.h"
#include "datafile/bytes.h"
#include "notes/group.h"
#include "notes/groupfile.h"
#include "notes/quirl.h"
#include "recovery/qrlfix.h"
#include "tests/datafile/fixture.h"
#include "tests/notes/groupfile_fixture.h"

namespace quirls::testing {

struct FixRun {
    int exitCode = -1;
    std::string out;
    std::vector<std::string> errors;
};

inline FixRun RunFix(const std::vector<std::string>& arguments, const QrlFixTuning& tuning = {}) {
    FixRun run;
    QrlFixStreams streams{[&](std::string_view bytes) { run.out.append(bytes); return true; },
                          [&](std::string_view line) { run.errors.emplace_back(line); }};
    run.exitCode = RunQrlFix(arguments, streams, tuning);
    return run;
}

// The text after the progress lines and the separator that closes them.
inline std::string AfterPreamble(const std::string& out) {
    const std::string end = "Outputting data now.  Please wait....\n~!~\n";
    std::size_t at = out.find(end);
    return at == std::string::npos ? std::string() : out.substr(at + end.size());
}

// The blocks of an undamaged file, walked from its first block one after the other: the
// count the scan must report.
inline int BlocksOf(const std::vector<std::uint8_t>& file) {
    int count = 0;
    for (std::size_t at = 4; at + BlockHeaderSize <= file.size(); ++count)
        at += BlockHeaderSize + static_cast<std::size_t>(GetI32(&file[at + 9]));
    return count;
}

inline std::string Scrambled(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(c ^ ScrambleMask);
    return out;
}

class RecoveryTest : public StoreFixture {
protected:
    std::string DataPath() const { return (dir / "QUIRLS.DAT").string(); }

    // Stores a quirl and returns its record as stored.
    QuirlRecord Save(std::vector<Text> lines, const QuirlSettings& settings) {
        Store(std::move(lines), settings);
        Group& group = TheGroup();
        return ReadQuirlRecord(group.Member(group.MemberCount()).Position);
    }
    std::int32_t RecordPosition(std::uint16_t member) { return TheGroup().Member(member).Position; }

    // Closes the data file (the tool cannot open it while it is held) and reads its bytes.
    std::vector<std::uint8_t> CloseAndRead() {
        TheGroup().GoToMember(0);
        TheGroup().ClearGroup();
        CloseDataFile();
        return ReadAll(DataPath());
    }
    void WriteData(const std::vector<std::uint8_t>& bytes) { WriteAll(DataPath(), bytes); }

    FixRun Fix(const QrlFixTuning& tuning = {}) { return RunFix({DataPath()}, tuning); }

    // The quirls that Group Import stores from `text` with the settings the usage text names,
    // in a fresh data file, in the order imported.
    std::vector<StoredQuirl> Import(const std::string& text) {
        std::string fresh = (dir / "FRESH.DAT").string();
        std::filesystem::remove(fresh);
        CreateDataFile(fresh);
        EXPECT_EQ(OpenDataFile(fresh), 0);
        TheGroup().ClearGroup();
        ImportGroupText(text, Text("~!~"), false, true);
        return Members();
    }
};

}  // namespace quirls::testing
