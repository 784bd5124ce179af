// ChildScreen over libvterm: its screen layer holds the cells; what the terminal would answer
// to the child's queries is dropped, since the user's own terminal sees the same bytes and
// answers them itself.
#include "platform/childscreen.h"

#include <vterm.h>

#include <algorithm>

namespace quirls {
namespace {

int NoteProperty(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_ALTSCREEN) *static_cast<bool*>(user) = value->boolean != 0;
    return 1;
}

VTermScreenCallbacks MakeCallbacks() {
    VTermScreenCallbacks callbacks{};
    callbacks.settermprop = NoteProperty;
    return callbacks;
}

const VTermScreenCallbacks Callbacks = MakeCallbacks();

}  // namespace

ChildScreen::ChildScreen(int cols, int rows) : vt_(vterm_new(std::max(rows, 1), std::max(cols, 1))) {
    vterm_set_utf8(vt_, 1);
    VTermScreen* screen = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen, &Callbacks, &alternate_);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
}

bool ChildScreen::NormalScreenCursor(int& row, int& col) const {
    if (alternate_) return false;
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    row = pos.row;
    col = pos.col;
    return true;
}

ChildScreen::~ChildScreen() { vterm_free(vt_); }

void ChildScreen::Feed(std::string_view bytes) {
    if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
}

void ChildScreen::Resize(int cols, int rows) { vterm_set_size(vt_, std::max(rows, 1), std::max(cols, 1)); }

std::vector<Text> ChildScreen::Rows(int cols, int rows) const {
    int modelRows = 0, modelCols = 0;
    vterm_get_size(vt_, &modelRows, &modelCols);
    const VTermScreen* screen = vterm_obtain_screen(vt_);
    std::vector<Text> out;
    out.reserve(static_cast<std::size_t>(std::max(rows, 0)));
    for (int r = 0; r < rows; ++r) {
        Text line(static_cast<std::size_t>(std::max(cols, 0)), ' ');
        for (int c = 0; c < cols && r < modelRows && c < modelCols; ++c) {
            VTermScreenCell cell;
            if (!vterm_screen_get_cell(screen, VTermPos{r, c}, &cell)) continue;
            // 0: never written; all ones: the right half of a double-width character.
            std::uint32_t u = cell.chars[0];
            if (u == 0 || u == 0xFFFFFFFFu) continue;
            unsigned char b = '?';
            if (!UnicodeToCp437(static_cast<char32_t>(u), b)) b = '?';
            line.at(static_cast<std::size_t>(c)) = static_cast<char>(b);
        }
        out.push_back(std::move(line));
    }
    return out;
}

}  // namespace quirls
