// The launcher: the user's menu of programs (Tools, Launch Application), with the lines that
// add, delete and change a program, and the change and delete dialogs.
//
// A program line is chosen with Enter or by typing its two keys one after the other; Esc
// leaves. After a run, an add, a delete or a change the launcher closes. The list is written
// back only after a change, never for just opening and closing the menu.
#pragma once

#include <functional>

#include "tools/launcherlist.h"

namespace quirls {

// The pick-list values of the three command lines; a program line's value is its index.
inline constexpr std::intptr_t AddProgramLine = -1;
inline constexpr std::intptr_t DeleteProgramLine = -2;
inline constexpr std::intptr_t ChangeProgramLine = -3;

class Launcher {
public:
    // Shows the menu and does what the user chooses there.
    void Run();

    // The change dialog ("Change program - " and the name): true on OK, with the keys in
    // capitals and the directory tidied; on Esc or Cancel every field is put back.
    bool ChangeDialog(ProgramEntry& entry);
    // "Delete this program from the Launch Menu?": true on OK.
    bool DeleteDialog(const ProgramEntry& entry);

    // How a chosen program runs; the real run by default, tests replace it.
    std::function<void(const ProgramEntry&)> runProgram;
    // The dialogs, replaceable the same way.
    std::function<bool(ProgramEntry&)> askChange;
    std::function<bool(const ProgramEntry&)> askDelete;

private:
    // Asks which program to delete or change, with the banner and key help of that step;
    // the chosen entry's index, or -1.
    int PickProgram(const LauncherList& list, const Text& what, const Text& keyHelp, const Text& helpKey);
};

// The Tools menu's "~Launch Application" and "~DOS Shell".
void LaunchApplication();
void DosShell();

}  // namespace quirls
