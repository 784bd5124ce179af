// The editor link over the main screen's editor (editor/maineditor.h): the quirl text,
// the view, and a buffer of its own that holds the New record's lines while a group member
// is shown.
#pragma once

#include "notes/editorlink.h"

namespace quirls {

// Installs the link to TheMainEditor; call after CreateMainEditor (before, it does nothing).
void InstallMainEditorLink();

}  // namespace quirls
