// ChildScreen: a model of the screen a child program draws on its pseudo-terminal.
//
// Everything the child writes is fed here as well as to the user's terminal, so the model
// shows what the user sees: a terminal of the same size, UTF-8, with an alternate screen.
// The print-screen capture reads its cells back as CP437 characters. Hides libvterm.
#pragma once

#include <string_view>
#include <vector>

#include "platform/text.h"

struct VTerm;

namespace quirls {

class ChildScreen {
public:
    ChildScreen(int cols, int rows);
    ~ChildScreen();
    ChildScreen(const ChildScreen&) = delete;
    ChildScreen& operator=(const ChildScreen&) = delete;

    void Feed(std::string_view bytes);
    // The terminal changed size: the model follows, as the terminal itself reflows.
    void Resize(int cols, int rows);

    // The characters of the top `rows` rows, `cols` cells each, as CP437: a character with
    // no CP437 form is "?", an empty cell (and one beyond the model's size) a blank, the
    // right half of a double-width character a blank. Colours and attributes are left out.
    std::vector<Text> Rows(int cols, int rows) const;

    // Where the cursor stands (0-based) when the child is on the normal screen; false while
    // its alternate screen is on.
    bool NormalScreenCursor(int& row, int& col) const;

private:
    VTerm* vt_;
    bool alternate_ = false;
};

}  // namespace quirls
