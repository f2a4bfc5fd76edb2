#pragma once
// Text bound for a terminal.

#include <string>
#include <string_view>

namespace zem {

// Returns `text` fit for a terminal: control characters other than line break and tab
// (C0, DEL, the C1 range, also as a lone byte) written as visible escapes ("\x1b", "\u009b"),
// so that text from elsewhere cannot move the cursor, retitle the window or clear the screen.
std::string showControls(std::string_view text);

}  // namespace zem
