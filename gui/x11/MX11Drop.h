#pragma once

#include <cstddef>
#include <string_view>

class MStringList;
class MX11Window;
union _XEvent;

// Files dropped on our windows from other programs, through XDND (version 5, "text/uri-list").
// A window whose control accepts files is made aware of drops when it is shown; the target
// accepts a drag that offers a URI list while the control takes files, fetches the list at the
// drop, hands the paths in one call to the control and tells the source whether they were taken.
// Data that cannot be read is refused and the user is told ("Paste Error").
//
// The list comes from another client and is untrusted: see MX11ParseUriList. One per window
// system; GUI thread.
class MX11DropTarget {
public:
  // Bounds of the list fetched at a drop.
  static constexpr std::size_t MaxListBytes = 1 << 20;
  static constexpr int MaxPaths = 4096;

  // Puts the XDND version on the X window (display a Display*).
  static void MakeAware(void* display, unsigned long window);
  // Handles the XDND client messages and the selection answer of a drop for the window; answers
  // 1 when the event was part of a drag, 0 otherwise.
  int HandleEvent(MX11Window& target, _XEvent& event);

private:
  void Reset();
  void Finish(void* display, unsigned long window, bool accepted);
  void Deliver(MX11Window& target, _XEvent& event);

  unsigned long source_ = 0;  // the source window of the drag over us, 0 for none
  unsigned long window_ = 0;  // our window it is over
  int version_ = 0;
  bool offersUriList_ = false;
  bool fetching_ = false;  // a drop waits for its data
};

// The local paths of a "text/uri-list", in order: lines ending in CR LF (or LF), '#' lines are
// comments. Only "file://" URIs with an empty or "localhost" host are taken, percent-decoded;
// an entry that decodes to a NUL, has a broken escape or is longer than a path may be is skipped,
// as is every entry after the first MaxPaths; a last line cut off by the byte bound is skipped.
void MX11ParseUriList(std::string_view data, bool complete, MStringList& paths);
