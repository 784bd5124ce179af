// Palette: the program's colour table, named by entry.
//
// 18 entries, each a pair of attributes (monochrome, colour); the one in use follows IsColor.
#pragma once

#include <array>
#include <cstdint>

namespace quirls {

struct PaletteEntry {
    std::uint8_t mono;
    std::uint8_t color;
};

// The entries by name; every attribute the program draws with comes from one of them.
enum PaletteName : int {
    PaletteEditorText = 0,
    PaletteMenuBar = 1,
    PaletteKeyLineText = 2,
    PaletteUnused3 = 3,
    PaletteEditorBlock = 4,
    PaletteMenuHotLetter = 5,
    PalettePullDownItem = 6,
    PalettePullDownHotLetter = 7,
    PalettePullDownSelected = 8,
    PaletteCalculator = 9,
    PaletteUnused10 = 10,
    PaletteDialer = 11,
    PaletteSplashBackdrop = 12,
    PaletteSplashField = 13,
    PaletteSplashBox = 14,
    PaletteListWindow = 15,
    PaletteKeyLineKey = 16,
    PaletteToDo = 17,
};

inline constexpr std::array<PaletteEntry, 18> Palette = {{
    {0x07, 0x07},  //  0 editor window text
    {0x70, 0x1F},  //  1 menu bar
    {0x70, 0x4E},  //  2 key line text
    {0x70, 0x4E},  //  3 (unused)
    {0x70, 0x2F},  //  4 editor window, second colour
    {0x0F, 0x1E},  //  5 menu bar hot letters
    {0x07, 0x07},  //  6 pull-down menu items
    {0x0F, 0x0F},  //  7 pull-down hot letters
    {0x70, 0x1F},  //  8 pull-down selected item
    {0x07, 0x71},  //  9 calculator
    {0x70, 0x1E},  // 10 (unused)
    {0x70, 0x71},  // 11 phone dialer
    {0x0F, 0x09},  // 12 splash backdrop
    {0x07, 0x01},  // 13 splash inner field
    {0x70, 0x70},  // 14 splash box
    {0x70, 0x70},  // 15 list and form windows
    {0x0F, 0x4F},  // 16 key names on the key line
    {0x07, 0x71},  // 17 ToDo list
}};

// The attribute of entry `entry` (a PaletteName) for the screen in use (IsColor); 07h for
// an entry outside the table.
std::uint8_t PaletteAttr(int entry);

}  // namespace quirls
