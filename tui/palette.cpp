// Palette: the attribute of an entry for the screen in use.
#include "tui/palette.h"

#include "platform/screen.h"

namespace quirls {

std::uint8_t PaletteAttr(int entry) {
    if (entry < 0 || entry >= static_cast<int>(Palette.size())) return 0x07;
    return IsColor ? Palette[entry].color : Palette[entry].mono;
}

}  // namespace quirls
