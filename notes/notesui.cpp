// The installed user interface of the group and the finders.
#include "notes/notesui.h"

namespace quirls {

namespace {
NotesUi* installed = nullptr;
}  // namespace

NotesUi& Ui() {
    static NotesUi silent;
    return installed ? *installed : silent;
}

void SetNotesUi(NotesUi* ui) { installed = ui; }

}  // namespace quirls
