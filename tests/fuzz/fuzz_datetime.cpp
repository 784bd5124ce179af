// Date texts as the user types them and as group files carry them: completion never
// fails and never grows past 14 characters, and every text that parses to a stamp formats
// back to a text that parses to the same stamp, under each date order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/country.h"
#include "tui/datetime.h"

using namespace quirls;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    Country.DateOrder = static_cast<std::uint8_t>(data[0] % 3);
    Country.DateSeparator = (data[0] & 0x10) ? '.' : '/';
    Country.TimeSeparator = ':';
    Text text = Text::FromBytes(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

    DateStamp parsed = ParseDateTime(text);
    if (parsed != NoDate && parsed != InvalidDate && ParseDateTime(FormatDateTime(parsed)) != parsed) std::abort();

    Text completed = text;
    // A fixed "now" inside the range: 15 June 1992, 14:20.
    CompleteDateTime(completed, (12u << 25) | (6u << 21) | (15u << 16) | (14u << 11) | (20u << 5));
    if (completed.size() > 14) std::abort();
    DateStamp again = ParseDateTime(completed);
    if (again != NoDate && again != InvalidDate && ParseDateTime(FormatDateTime(again)) != again) std::abort();
    return 0;
}
