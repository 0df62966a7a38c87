// Finding a program's window on an X display.
#pragma once

// Xlib's macros (None, Bool, Status) clash with other names: include this
// header after every other one.
#include <X11/Xlib.h>

namespace qc::test {

// The viewable top-level window of `display` whose title holds `title`; the
// topmost one if there are several; 0 when there is none.
Window viewable_top_level(Display* display, const char* title);

}  // namespace qc::test
