#pragma once
// The keyboard's caps-, num- and scroll-lock states for the status bar
// indicators. Read from the window system where it tells them (X11);
// elsewhere they follow the lock keys pressed while the program has the
// keyboard, starting from off.

struct LockKeyState
{
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;
};

class CLockKeys
{
public:
    static LockKeyState Query();
    // A key press seen by the program (a Qt::Key): toggles the followed state.
    static void NoteKeyPress(int key);
};
