/*
 * Answers which lock keys are on, from one of two sources. Query asks the X server when the build
 * and the running platform allow it, and otherwise returns g_followed, which NoteKeyPress toggles.
 */
#include "shell/LockKeys.h"

#include <QGuiApplication>
#include <QtGui/qtguiglobal.h>

#if defined(ORVANE_HAVE_X11) && QT_CONFIG(xcb)
#define ORVANE_QUERY_X11 1
#include <QtGui/qguiapplication_platform.h>
// X11 headers last: their macros clash with Qt names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

namespace {
LockKeyState g_followed;

#ifdef ORVANE_QUERY_X11
// Returns false, with state untouched, when there is no application object or it does not run on
// X11; Query then falls back to g_followed.
bool X11Query(LockKeyState& state)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    auto indicator = [display](const char* name) {
        // True means "only if it exists": an indicator name unknown to the server gives atom 0 and
        // counts as off, without making the whole query fail.
        Atom atom = XInternAtom(display, name, True);
        Bool on = False;
        if (atom == 0 || !XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
            return false;
        return on == True;
    };
    state.capsLock = indicator("Caps Lock");
    state.numLock = indicator("Num Lock");
    state.scrollLock = indicator("Scroll Lock");
    return true;
}
#endif
} // namespace

LockKeyState CLockKeys::Query()
{
#ifdef ORVANE_QUERY_X11
    LockKeyState state;
    if (X11Query(state))
        return state;
#endif
    return g_followed;
}

void CLockKeys::NoteKeyPress(int key)
{
    switch (key) {
    case Qt::Key_CapsLock:
        g_followed.capsLock = !g_followed.capsLock;
        break;
    case Qt::Key_NumLock:
        g_followed.numLock = !g_followed.numLock;
        break;
    case Qt::Key_ScrollLock:
        g_followed.scrollLock = !g_followed.scrollLock;
        break;
    default:
        break;
    }
}
