// MWindowSystemX11: the loss of the display's connection, and the broken pipe by which a write learns it.
#include <csignal>
#include <cstdio>

#include "gui/x11/MWindowSystemX11.h"
#include "gui/x11/MX11Record.h"

#include <X11/Xlib.h>
#include <unistd.h>

namespace {

// Xlib calls this when the connection breaks and ends the program itself if we return. Its own
// exit would run the destructors, which reach the dead connection from every window and thread:
// we end here, as a kill would, after what stdio holds.
int EndOnLostDisplay(Display* display) {
  char const* name = display ? DisplayString(display) : nullptr;
  std::fprintf(stderr, "The display \"%s\" went away; the program ends.\n", name ? name : "");
  std::fflush(nullptr);
  _exit(MWindowSystemX11::DisplayLostStatus);
}

// A write to the connection of a server that has gone raises SIGPIPE, whose default ends the
// program before Xlib sees the error. A handler that does nothing lets the write fail (EPIPE), so
// the loss reaches EndOnLostDisplay; unlike an ignored signal, a handler is not inherited by the
// programs the process starts. A handler someone else installed stays.
void NothingOnBrokenPipe(int) {}

void LetBrokenPipesFail() {
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction nothing {};
  nothing.sa_handler = NothingOnBrokenPipe;
  sigemptyset(&nothing.sa_mask);
  nothing.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &nothing, nullptr);
}

}  // namespace

namespace mx11 {

void EndOnLostConnection() {
  XSetIOErrorHandler(EndOnLostDisplay);
  LetBrokenPipesFail();
}

}  // namespace mx11
