#pragma once

#include "core/MBuffer.h"
#include "core/MString.h"
#include "io/MClipboard.h"

// The clipboard as the X11 CLIPBOARD selection, owned by a hidden window on the window system's
// connection. The text flavor is offered as UTF8_STRING and read from UTF8_STRING,
// "text/plain;charset=utf-8" or STRING; any other flavor is a target named by the flavor's text
// (a flavor conforms only to itself). Owning: Put takes the selection with a server timestamp and
// throws "Error opening system clipboard." when it does not end up owning it; requests are served
// from the event loop (HandleEvent), large data in INCR chunks. Fetching from another owner waits
// for its answer up to two seconds, serving requests to this window meanwhile, and refuses data
// above 64 MiB; both fail with "Error getting data from clipboard.". While this process owns the
// selection, Fetch answers from memory. At exit (HandOver) a running clipboard manager takes a
// copy. Xlib types stay inside the implementation file. GUI thread only.
class MClipboardX11 : public MClipboardSystem {
public:
  // display: the window system's Display*.
  explicit MClipboardX11(void* display);
  ~MClipboardX11() override;
  MClipboardX11(MClipboardX11 const&) = delete;
  MClipboardX11& operator=(MClipboardX11 const&) = delete;

  void Put(MString const& flavor, MBuffer const& bytes) override;
  bool Fetch(MString const& flavor, MBuffer& bytes) override;

  // Handles a selection event (an XEvent*) meant for the clipboard; true when it was one.
  bool HandleEvent(void* event);
  // Lets a clipboard manager save the content before the connection closes (waits up to 2 s).
  void HandOver();

  // The limit of fetched data and the answer time-out.
  static constexpr int MaxFetchBytes = 64 << 20;
  static constexpr int TimeoutMs = 2000;

private:
  struct State;
  State* state_;
};
