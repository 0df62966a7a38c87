/*
 * Walks the root window's direct children, bottom to top, and returns the last viewable one whose
 * name contains `title`, or 0 when none matches. Each fetched name and the child list are released
 * with XFree.
 */
#include "tests/support/x11/x_windows.h"

#include <cstring>

namespace qc::test {

Window viewable_top_level(Display* display, const char* title) {
  Window root_return = 0, parent = 0, found = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent,
                 &children, &count) == 0) {
    // A failed tree query returns 0, the same as finding no match.
    return 0;
  }
  // The children come bottom first: the last match is the topmost.
  for (unsigned i = 0; i < count; ++i) {
    char* name = nullptr;
    // Windows without a name are passed over.
    if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
      XWindowAttributes attributes;
      if (std::strstr(name, title) != nullptr &&
          XGetWindowAttributes(display, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace qc::test
