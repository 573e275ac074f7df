// What the window backend asks of X itself, below SDL: whether the window
// manager supports full screen, a window taken out of the manager's hands
// (to cover the screen when it does not), and X errors that must not end
// the program (the window destroyed from outside). Every call is harmless
// when the window is not an X window (Wayland).
#pragma once
#include <SDL.h>

namespace platform {

// true when the window is no X window (the compositor honours full screen
// itself) or a running window manager lists _NET_WM_STATE_FULLSCREEN
// among what it supports (_NET_SUPPORTED, with a live
// _NET_SUPPORTING_WM_CHECK window).
bool WindowManagerDoesFullScreen(SDL_Window* window);
// Takes the window away from the window manager (no frame, placed where
// asked) or gives it back: unmapped, override-redirect set or cleared,
// mapped again. false when the window is no X window.
bool SetUnmanaged(SDL_Window* window, bool unmanaged);
// Moves the window's client area to (x, y) as SDL reports positions, and
// corrects once for a window manager that places its frame there instead.
void PlaceWindow(SDL_Window* window, int x, int y);

// X errors reported instead of ending the program (Xlib's default), and a
// lost display connection ending it with the temporaries removed. Install
// once the window exists; `program` names the messages.
void InstallXErrorHandlers(SDL_Window* window, const char* program);
// SDL_DestroyWindow, its X errors (a window destroyed from outside already)
// taken by our handler before SDL puts Xlib's own back.
void DestroyWindowQuietly(SDL_Window* window);
// The window was destroyed from outside (an X error named it): once true,
// stays true.
bool WindowDestroyedFromOutside();

}  // namespace platform
