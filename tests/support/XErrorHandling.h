#pragma once

// Native windows on the tests' display, which has no window manager.

#include <X11/Xlib.h>

namespace TestSupport
{
/** A plug-in leaves X errors to its host, and without a window manager the framework reads
    window-manager properties that do not exist. Hosts carry on after such errors; Xlib's
    default handler would end the program. */
inline void carryOnAfterXErrors()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}
} // namespace TestSupport
