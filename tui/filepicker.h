// The file picker: the directories and the files matching a mask, four to a row in a
// centred window, picked with the cursor keys or the mouse.
//
// Directories come first, each shown with a trailing "/", then the files; each group in byte
// order of the names, case kept. A cell shows 12 characters; the highlighted name is shown
// whole in the bottom line of the frame. Enter on a directory opens it (".." goes up and
// highlights the directory just left); Enter on a file ends with its full path; Esc ends
// with none.
#pragma once

#include <string>
#include <vector>

#include "platform/text.h"

namespace quirls {

struct PickerEntry {
    Text name;           // as shown (platform/files.h ShowPath)
    bool directory = false;
    std::string path;    // the name as the directory holds it
};

// The entries the picker shows for a mask ("/home/me/*.txt"): "..", unless the directory is
// the root, then the directories, then the matching files. An unreadable directory gives an
// empty list.
std::vector<PickerEntry> ReadPickerEntries(const std::string& mask);

// Runs the picker on `mask` (a full path whose last part may hold "*" and "?"). True with
// the chosen file's full path in `chosen` after Enter; false after Esc. Paths are the file
// system's own bytes, so a name that CP437 cannot show is chosen as it is.
bool PickFile(const std::string& mask, std::string& chosen);

}  // namespace quirls
