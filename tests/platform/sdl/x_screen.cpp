/*
 * Copies the pixels of the X root window into an array, row by row, over a connection of its own.
 */
#include "tests/platform/sdl/x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace test {

std::vector<uint32_t> ScreenShot(int& width, int& height) {
  std::vector<uint32_t> out;
  Display* x = XOpenDisplay(nullptr);
  if (x == nullptr) return out;
  XSync(x, False);
  const Window rootWindow = DefaultRootWindow(x);
  XWindowAttributes attributes;
  XGetWindowAttributes(x, rootWindow, &attributes);
  width = attributes.width, height = attributes.height;
  XImage* image = XGetImage(x, rootWindow, 0, 0, width, height, AllPlanes, ZPixmap);
  // If the image cannot be read the result stays empty, although width and height are already set;
  // without a connection they are left untouched.
  if (image != nullptr) {
    out.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      for (int xx = 0; xx < width; ++xx)
        out[static_cast<size_t>(y) * width + xx] =
            static_cast<uint32_t>(XGetPixel(image, xx, y)) & 0xF8FCF8;
    XDestroyImage(image);
  }
  XCloseDisplay(x);
  return out;
}

}  // namespace test
