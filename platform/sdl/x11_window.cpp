// X beneath the window backend (x11_window.h). Platform layer: SDL's window
// information and Xlib; nothing of the armlet.
#include "platform/sdl/x11_window.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

#include "platform/files/output_file.h"

namespace platform {

namespace {

struct XWindow {
  Display* display = nullptr;
  ::Window window = 0;
};

XWindow XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_X11)
    return {};
  return {info.info.x11.display, info.info.x11.window};
}

// The window a property of `owner` names, or 0.
::Window WindowProperty(Display* display, ::Window owner, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ::Window result = 0;
  if (XGetWindowProperty(display, owner, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1)
    result = *reinterpret_cast<::Window*>(data);
  if (data != nullptr) XFree(data);
  return result;
}

::Window ParentOf(const XWindow& x) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(x.display, x.window, &root, &parent, &children, &count)) return 0;
  if (children != nullptr) XFree(children);
  return parent;
}

volatile bool g_destroyed = false;
char g_program[64] = "";  // the program's name, for its messages
::Window g_ownWindow = 0;
bool g_checking = false;    // errors of a check are expected
bool g_checkFailed = false;

int OnXError(Display* display, XErrorEvent* error) {
  if (g_checking) {
    g_checkFailed = true;
    return 0;
  }
  if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
      error->resourceid == g_ownWindow) {
    if (!g_destroyed)
      std::fprintf(stderr, "%s: the window was destroyed from outside; ending as a close\n",
                   g_program);
    g_destroyed = true;
    return 0;
  }
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "%s: X error (ignored): %s, request %d\n", g_program, text,
               error->request_code);
  return 0;
}

int OnXConnectionLost(Display*) {
  // Xlib ends the process when this returns: leave nothing half-written.
  RemovePendingTemporaries();
  static const char kText[] = "the connection to the display was lost\n";
  if (write(2, kText, sizeof kText - 1) < 0) {
  }
  _exit(1);
}

}  // namespace

bool WindowManagerDoesFullScreen(SDL_Window* window) {
  const XWindow x = XWindowOf(window);
  if (x.display == nullptr) return true;
  Display* d = x.display;
  const ::Window root = DefaultRootWindow(d);
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  // A manager that has gone leaves its properties behind: the check window
  // must exist and name itself.
  g_checking = true;
  g_checkFailed = false;
  const ::Window manager = WindowProperty(d, root, check);
  const bool alive = manager != 0 && WindowProperty(d, manager, check) == manager;
  XSync(d, False);
  g_checking = false;
  if (!alive || g_checkFailed) return false;
  const Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
  const Atom fullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(d, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      type == XA_ATOM && format == 32) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == fullscreen;
  }
  if (data != nullptr) XFree(data);
  return found;
}

bool SetUnmanaged(SDL_Window* window, bool unmanaged) {
  const XWindow x = XWindowOf(window);
  if (x.display == nullptr) return false;
  XUnmapWindow(x.display, x.window);
  XSync(x.display, False);
  // A manager lets go of an unmapped window by putting it back on the root
  // at its frame's place: wait for that, or it would undo what follows.
  for (int i = 0; i < 100 && ParentOf(x) != DefaultRootWindow(x.display); ++i) SDL_Delay(5);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = unmanaged ? True : False;
  XChangeWindowAttributes(x.display, x.window, CWOverrideRedirect, &attributes);
  XMapRaised(x.display, x.window);
  // Unmapping took the keyboard away, and without a manager nobody gives it
  // back: once the window shows again, it takes the focus itself.
  for (int i = 0; i < 100; ++i) {
    XWindowAttributes state;
    XSync(x.display, False);
    if (XGetWindowAttributes(x.display, x.window, &state) && state.map_state == IsViewable) {
      XSetInputFocus(x.display, x.window, RevertToParent, CurrentTime);
      XSync(x.display, False);
      break;
    }
    SDL_Delay(4);
  }
  return true;
}

void PlaceWindow(SDL_Window* window, int x, int y) {
  SDL_SetWindowPosition(window, x, y);
  const XWindow w = XWindowOf(window);
  if (w.display == nullptr) return;
  // A manager that puts its frame where the client asked leaves the client
  // off by the frame's size: once the place has settled (the same over
  // 25 ms, read from the server, not from SDL's idea of it), correct once.
  auto where = [&](int& px, int& py) {
    ::Window child = 0;
    XSync(w.display, False);
    if (!XTranslateCoordinates(w.display, w.window, DefaultRootWindow(w.display), 0, 0, &px, &py,
                               &child))
      px = x, py = y;
  };
  int gotX = x, gotY = y, same = 0;
  where(gotX, gotY);
  for (int i = 0; i < 100 && same < 5; ++i) {
    SDL_Delay(5);
    SDL_PumpEvents();
    int nowX = 0, nowY = 0;
    where(nowX, nowY);
    same = nowX == gotX && nowY == gotY && i >= 10 ? same + 1 : 0;
    gotX = nowX, gotY = nowY;
  }
  if (gotX != x || gotY != y) SDL_SetWindowPosition(window, 2 * x - gotX, 2 * y - gotY);
}

void InstallXErrorHandlers(SDL_Window* window, const char* program) {
  const XWindow x = XWindowOf(window);
  if (x.display == nullptr) return;
  std::snprintf(g_program, sizeof g_program, "%s", program);
  g_ownWindow = x.window;
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXConnectionLost);
}

void DestroyWindowQuietly(SDL_Window* window) {
  const XWindow x = XWindowOf(window);
  if (x.display != nullptr) XSetErrorHandler(OnXError);
  SDL_DestroyWindow(window);
  if (x.display != nullptr) XSync(x.display, False);
}

bool WindowDestroyedFromOutside() { return g_destroyed; }

}  // namespace platform
