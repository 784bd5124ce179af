// The help viewer: one page of QUIRLS.HLP in a framed window, 17 lines at a time.
#pragma once

#include "platform/text.h"

namespace quirls {

// The help file's full path, cut to 79 characters; empty until start-up sets it.
void SetHelpFile(const Text& name);
const Text& HelpFileName();

// Shows the page of `key` and returns when the user closes it (Esc or a right click).
// Missing file: the warning "Help file not found"; no such page: "Help page 'KEY' not found".
void ShowHelp(const Text& key);

// The idle procedure of the viewer's waiting loop; none by default.
void SetHelpIdle(void (*proc)());

// Lines shown at a time, and the paging hint for a page of `lines` lines shown from line
// `top` (0-based): "PgDn", "PgUp", "PgDn/PgUp" or nothing.
inline constexpr int HelpPageRows = 17;
Text HelpPagingHint(int lines, int top);

}  // namespace quirls
