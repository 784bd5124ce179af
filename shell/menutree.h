// The program's menus: the eight pull-downs under the menu bar and the F1 popup of the
// editor, with every text, hot letter, shortcut and help key. Built once at start-up.
#pragma once

#include "tui/menu.h"

namespace quirls {

void BuildMenuTree();
void DisposeMenuTree();
MenuBar& TheMenuBar();
PullDown& TheHelpPopup();
// The eight pull-downs, in bar order (Edit, Find, Quirl, Group, Tools, SetUp, Quit, Help).
PullDown& TheMenu(int index);

}  // namespace quirls
