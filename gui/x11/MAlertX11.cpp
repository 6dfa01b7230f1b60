#include "gui/x11/MAlertX11.h"

#include <algorithm>
#include <string>
#include <vector>

// Xlib comes last: its macros must not reach our headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// The core font speaks Latin-1; other characters show as '?'.
std::vector<std::string> SplitLines(MString const& text) {
  std::vector<std::string> lines(1);
  for (int i = 0; i < text.GetLength(); ++i) {
    unsigned const c = text[i].code;
    if (c == '\n') {
      lines.emplace_back();
    } else if (c != '\r') {
      lines.back().push_back(c >= 32 && c < 256 ? static_cast<char>(c) : '?');
    }
  }
  return lines;
}

}  // namespace

void MAlertX11::Show(void* displayHandle, MString const& text) { Show(displayHandle, MString(), text); }

void MAlertX11::Show(void* displayHandle, MString const& title, MString const& text) {
  Display* display = static_cast<Display*>(displayHandle);
  if (!display) return;
  std::vector<std::string> lines = SplitLines(text);
  if (!title.IsEmpty()) {
    // The title heads the text, a blank line between them.
    std::vector<std::string> const head = SplitLines(title);
    lines.insert(lines.begin(), std::string());
    lines.insert(lines.begin(), head.begin(), head.end());
  }
  int const screen = DefaultScreen(display);
  XFontStruct* font = XLoadQueryFont(display, "fixed");
  int const lineHeight = font ? font->ascent + font->descent : 13;
  int textWidth = 0;
  for (std::string const& line : lines) {
    int const w =
        font ? XTextWidth(font, line.data(), static_cast<int>(line.size())) : 6 * static_cast<int>(line.size());
    textWidth = std::max(textWidth, w);
  }
  int const margin = 16;
  int const width = std::min(std::max(textWidth + 2 * margin, 240), DisplayWidth(display, screen));
  int const height =
      std::min(margin + static_cast<int>(lines.size()) * lineHeight + margin + ButtonHeight + ButtonBottomMargin,
               DisplayHeight(display, screen));
  unsigned long const white = WhitePixel(display, screen), black = BlackPixel(display, screen);
  Window const window =
      XCreateSimpleWindow(display, RootWindow(display, screen), (DisplayWidth(display, screen) - width) / 2,
                          (DisplayHeight(display, screen) - height) / 2, width, height, 1, black, white);
  if (title.IsEmpty()) {
    XStoreName(display, window, Title);
  } else {
    MCHARBuffer const utf8 = title.GetUTF8(false);
    std::string const name(utf8.GetBytes() ? utf8.GetBytes() : "", utf8.GetSize());
    XStoreName(display, window, SplitLines(title).front().c_str());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<unsigned char const*>(name.data()), static_cast<int>(name.size()));
  }
  XSelectInput(display, window,
               ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &deleteWindow, 1);
  GC gc = XCreateGC(display, window, 0, nullptr);
  if (font) XSetFont(display, gc, font->fid);
  XMapRaised(display, window);

  int const buttonLeft = (width - ButtonWidth) / 2, buttonTop = height - ButtonBottomMargin - ButtonHeight;
  auto insideButton = [&](int x, int y) {
    return x >= buttonLeft && x < buttonLeft + ButtonWidth && y >= buttonTop && y < buttonTop + ButtonHeight;
  };
  bool pressed = false, done = false, destroyed = false;
  while (!done) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.xany.window != window) continue;
    switch (event.type) {
      case MapNotify:
        // Without a window manager nobody else gives the alert the keyboard.
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        break;
      case Expose: {
        if (event.xexpose.count) break;
        XSetForeground(display, gc, black);
        int y = margin + (font ? font->ascent : 10);
        for (std::string const& line : lines) {
          XDrawString(display, window, gc, margin, y, line.data(), static_cast<int>(line.size()));
          y += lineHeight;
        }
        XDrawRectangle(display, window, gc, buttonLeft, buttonTop, ButtonWidth - 1, ButtonHeight - 1);
        int const okWidth = font ? XTextWidth(font, "OK", 2) : 12;
        XDrawString(display, window, gc, buttonLeft + (ButtonWidth - okWidth) / 2,
                    buttonTop + (ButtonHeight + (font ? font->ascent - font->descent : 8)) / 2, "OK", 2);
        break;
      }
      case ButtonPress:
        pressed = event.xbutton.button == Button1 && insideButton(event.xbutton.x, event.xbutton.y);
        break;
      case ButtonRelease:
        // A click: pressed and released on the button.
        if (pressed && event.xbutton.button == Button1 && insideButton(event.xbutton.x, event.xbutton.y)) done = true;
        pressed = false;
        break;
      case KeyPress: {
        KeySym const key = XLookupKeysym(&event.xkey, 0);
        if (key == XK_Return || key == XK_KP_Enter) done = true;
        break;
      }
      case ClientMessage:
        if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) done = true;
        break;
      case DestroyNotify:
        done = destroyed = true;
        break;
      default:
        break;
    }
  }
  XFreeGC(display, gc);
  if (font) XFreeFont(display, font);
  if (!destroyed) XDestroyWindow(display, window);
  XFlush(display);
}
