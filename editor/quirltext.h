// QuirlText: the text of the current quirl, a TextBuffer that can import a file at the
// cursor and write the marked block to a text file.
//
// Files are read through DocumentReader (plain text and the word-processor kinds) and
// written as UTF-8 lines ending in LF. Importing stops while the heap budget would be left
// with 10,240 bytes or less, and when the buffer holds MaxLineCount lines; the lines read
// so far stay and the result is failure. A file that cannot be opened or created is the
// "Unable to open file" warning and counts as success (no second message).
// The stored form of the text (loading and saving the body) belongs to the quirl storage.
#pragma once

#include <cstdint>

#include "editor/textbuffer.h"

namespace quirls {

// The free heap that importing and loading leave for the rest of the program.
inline constexpr std::int32_t ImportReserve = 10240;

class QuirlText : public TextBuffer {
public:
    QuirlText() : TextBuffer(80) {}

    // Imports at (line, col): the imported text starts on an empty line, before the line's
    // text when col is 1, between its two halves otherwise.
    bool ImportFile(const std::string& name, int line, int col) override;
    // Writes the marked block (extent as the block commands take it).
    bool WriteBlock(const std::string& name) override;

    // Where the body was last loaded from or saved to; 0 for a text never stored.
    std::int32_t bodyPosition = 0;
    // Last line of the text imported by the last ImportFile (the cursor may go there).
    int importEndLine = 0;
};

}  // namespace quirls
