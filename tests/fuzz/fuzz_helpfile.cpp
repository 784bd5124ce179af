// Any bytes as a help file: looking up keys and reading their pages must never read outside
// the file or the 80-byte line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tui/helpfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quirls;
    HelpMemorySource source(std::string(reinterpret_cast<const char*>(data), size));
    // The keys of the first few entries (so pages are found), and ones that are likely absent.
    std::vector<Text> keys = {"Help", "EdBlock", "", "EOHELP"};
    for (std::size_t k = 0; k < 4 && (k + 1) * HelpEntrySize <= size; ++k)
        keys.push_back(DecodeHelpEntry(data + k * HelpEntrySize).key);
    for (const Text& key : keys) {
        HelpEntry entry;
        if (FindHelpPage(source, key, entry) != HelpLookup::Found) continue;
        Text line;
        for (unsigned i = 0; i < entry.lines; ++i) {
            if (!ReadHelpLine(source, entry, i, line) || line.size() != entry.width) __builtin_trap();
        }
    }
    return 0;
}
