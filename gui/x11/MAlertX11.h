#pragma once

#include "core/MString.h"

// The plain alert of the X11 back end, used where no framework window can be shown: a small
// window titled "Message" (or the title given, which also heads the text, since without a window
// manager nothing shows a title bar) with the text (one line per '\n', in the server's "fixed"
// core font) and one "OK" button centred at the bottom. It runs its own loop on the given display (a Display*)
// until the button is clicked, Return is pressed or the window is closed, and handles nothing
// else meanwhile. GUI thread.
struct MAlertX11 {
  static constexpr int ButtonWidth = 80;
  static constexpr int ButtonHeight = 26;
  static constexpr int ButtonBottomMargin = 12;
  static constexpr char const* const Title = "Message";

  static void Show(void* display, MString const& text);
  static void Show(void* display, MString const& title, MString const& text);
};
