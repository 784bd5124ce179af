// The benchmark data generator.
#include "bench/quirlgen.h"

#include <fstream>
#include <random>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "notes/editorlink.h"
#include "notes/quirl.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace quirls::bench {

namespace {
// Fills a new data file with repeatable pseudo-random quirls and can write the same texts and
// dates to plain files. For each index GenerateDataFile takes the words from QuirlLines and the
// dates from QuirlDates, places them in an in-memory editor and in CurrentQuirlSettings, then
// calls SaveNewQuirl. Both helpers depend on their arguments alone, so a single quirl can be
// recomputed without those before it.
const char* const Vocabulary[] = {
    "meeting", "project", "call",    "budget", "review", "invoice", "garden",  "travel", "ticket", "doctor",
    "report",  "monday",  "friday",  "lunch",  "client", "design",  "release", "notes",  "idea",   "list",
    "buy",     "milk",    "bread",   "phone",  "email",  "plan",    "school",  "music",  "book",   "car",
    "repair",  "house",   "rent",    "bank",   "tax",    "office",  "team",    "draft",  "print",  "order",
    "the",     "a",       "and",     "of",     "to",     "in",      "for",     "with",   "on",     "at",
    "2024",    "10am",    "q3",      "v2",
};
}  // namespace

std::vector<Text> QuirlLines(std::uint32_t seed, int index) {
    // A generator per quirl, not one shared by the run: the text of quirl 700 stays the same
    // whatever the count.
    std::mt19937 random(seed * 1000003u + static_cast<std::uint32_t>(index));
    const int vocabulary = static_cast<int>(sizeof Vocabulary / sizeof Vocabulary[0]);
    std::uniform_int_distribution<int> word(0, vocabulary - 1), lineCount(2, 6), wordsPerLine(4, 10);
    std::vector<Text> lines;
    const int n = lineCount(random);
    for (int l = 0; l < n; ++l) {
        Text line;
        const int w = wordsPerLine(random);
        for (int k = 0; k < w; ++k) {
            if (k) line += ' ';
            line += Text(Vocabulary[word(random)]);
        }
        lines.push_back(line);
    }
    // Indexes 500, 1500, 2500 and so on get the phrase, so 100,000 quirls hold it 100 times and a
    // count of 500 or less never does. With five lines it ends the third (5 / 2 = 2).
    if (index % 1000 == 500) lines[lines.size() / 2] += Text(" Zephyr quokka sighted");
    return lines;
}

void QuirlDates(int index, std::uint32_t& created, std::uint32_t& modified, std::uint32_t& activate) {
    // The seed of the texts plays no part here: an index has the same dates under every seed.
    std::mt19937 random(static_cast<std::uint32_t>(index) * 2654435761u + 7);
    auto stamp = [&](int firstYear, int years) {
        DateTime t;
        t.year = firstYear + static_cast<int>(random() % static_cast<unsigned>(years));
        t.month = 1 + static_cast<int>(random() % 12);
        // Stopping at 28 keeps the day valid in every month, February included.
        t.day = 1 + static_cast<int>(random() % 28);
        t.hour = static_cast<int>(random() % 24);
        t.minute = static_cast<int>(random() % 60);
        return PackDateTime(t);
    };
    created = stamp(1990, 30);
    // 2020 to 2024, after the last possible creation year, 2019; 0 stands for no date.
    modified = index % 3 == 0 ? stamp(2020, 5) : 0;
    activate = index % 10 == 0 ? stamp(2021, 5) : 0;
}

void GenerateDataFile(const std::string& dataFile, const std::string& textFile, int count, std::uint32_t seed,
                      const std::string& datesFile) {
    DeleteFile(dataFile);
    CreateDataFile(dataFile);
    OpenDataFile(dataFile);
    std::ofstream text;
    if (!textFile.empty()) text.open(textFile, std::ios::trunc);
    std::ofstream dates;
    if (!datesFile.empty()) dates.open(datesFile, std::ios::trunc);
    MemoryEditor editor;
    SetEditorLink(&editor);
    for (int i = 0; i < count; ++i) {
        std::vector<Text> lines = QuirlLines(seed, i);
        if (text.is_open())
            for (const Text& line : lines) text << ToUtf8(line) << '\n';
        // The move empties `lines`, so the text file has to be written first.
        editor.SetText(std::move(lines));
        CurrentQuirlSettings.Init();
        QuirlDates(i, CurrentQuirlSettings.Created, CurrentQuirlSettings.Modified, CurrentQuirlSettings.Activate);
        if (dates.is_open())
            dates << CurrentQuirlSettings.Created << ',' << CurrentQuirlSettings.Modified << ','
                  << CurrentQuirlSettings.Activate << '\n';
        SaveNewQuirl();
    }
    // The editor is local to this function, so the link must not outlive it; callers set their own
    // afterwards.
    SetEditorLink(nullptr);
    CloseDataFile();
}

}  // namespace quirls::bench
