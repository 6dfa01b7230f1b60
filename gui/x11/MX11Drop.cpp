// MX11DropTarget: the receiving side of XDND, and the reading of the dropped URI list.
#include "gui/x11/MX11Drop.h"

#include <climits>
#include <cstring>
#include <string>

#include "core/MString.h"
#include "core/MUTF8Forms.h"
#include "gui/MControl.h"
#include "gui/x11/MX11Window.h"
#include "io/MModuleInstance.h"

// Xlib comes last: its macros must not reach our headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr long XdndVersion = 5;

Atom Intern(Display* display, char const* name) { return XInternAtom(display, name, False); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != prefix[i]) return false;
  }
  return true;
}

// The local path of one URI, false for anything but a usable local file.
bool PathOfUri(std::string_view uri, std::string& path) {
  if (!StartsWithNoCase(uri, "file://")) return false;
  std::string_view rest = uri.substr(7);
  std::size_t const slash = rest.find('/');
  if (slash == std::string_view::npos) return false;
  std::string_view const host = rest.substr(0, slash);
  if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost"))) return false;
  rest = rest.substr(slash);
  path.clear();
  for (std::size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '%') {
      if (i + 2 >= rest.size()) return false;
      int const high = HexValue(rest[i + 1]), low = HexValue(rest[i + 2]);
      if (high < 0 || low < 0) return false;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (c == '\0') return false;
    path.push_back(c);
    // A path the system could not take, with its terminating zero.
    if (path.size() >= PATH_MAX) return false;
  }
  // Bytes that are no strict UTF-8 would be read as another file than the one dropped.
  return MUTF8Forms::IsStrictUTF8(path);
}

}  // namespace

void MX11ParseUriList(std::string_view data, bool complete, MStringList& paths) {
  std::string path;
  while (!data.empty() && paths.GetCount() < MX11DropTarget::MaxPaths) {
    std::size_t const end = data.find('\n');
    // The list was cut at the byte bound: its last line may be a part of an entry.
    if (end == std::string_view::npos && !complete) break;
    std::string_view line = data.substr(0, end);
    data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (!PathOfUri(line, path)) continue;
    MString text;
    text.SetUTF8(path.c_str());
    paths.Add(text);
  }
}

void MX11DropTarget::MakeAware(void* displayHandle, unsigned long window) {
  Display* display = static_cast<Display*>(displayHandle);
  if (!display || !window) return;
  long const version = XdndVersion;
  XChangeProperty(display, window, Intern(display, "XdndAware"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char const*>(&version), 1);
  XFlush(display);
}

void MX11DropTarget::Reset() {
  source_ = 0;
  window_ = 0;
  version_ = 0;
  offersUriList_ = false;
  fetching_ = false;
}

void MX11DropTarget::Finish(void* displayHandle, unsigned long window, bool accepted) {
  Display* display = static_cast<Display*>(displayHandle);
  XEvent reply;
  std::memset(&reply, 0, sizeof reply);
  reply.xclient.type = ClientMessage;
  reply.xclient.display = display;
  reply.xclient.window = source_;
  reply.xclient.message_type = Intern(display, "XdndFinished");
  reply.xclient.format = 32;
  reply.xclient.data.l[0] = static_cast<long>(window);
  if (version_ >= 5) {
    reply.xclient.data.l[1] = accepted ? 1 : 0;
    reply.xclient.data.l[2] = accepted ? static_cast<long>(Intern(display, "XdndActionCopy")) : None;
  }
  XSendEvent(display, source_, False, NoEventMask, &reply);
  XFlush(display);
  Reset();
}

void MX11DropTarget::Deliver(MX11Window& target, XEvent& event) {
  Display* display = event.xselection.display;
  unsigned long const window = window_;
  bool readable = false;
  bool accepted = false;
  MStringList paths;
  if (event.xselection.property != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Read at most the bound; what lies beyond it is dropped with the property.
    if (XGetWindowProperty(display, window, event.xselection.property, 0, MaxListBytes / 4, True, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 8 && count > 0 && type != Intern(display, "INCR")) {
      readable = true;
      MX11ParseUriList(std::string_view(reinterpret_cast<char const*>(data), count), after == 0, paths);
    }
    if (data) XFree(data);
    if (after) XDeleteProperty(display, window, event.xselection.property);
  }
  // Nothing usable in a readable list is no failure: the drop is simply not taken.
  if (readable && paths.GetCount() > 0 && target.WindowControl)
    accepted = target.WindowControl->PerformAcceptFiles(paths);
  // The source hears the answer before the user sees the alert, so it never waits on the user.
  Finish(display, window, accepted);
  if (!readable) MShowMessageBox(MString("Paste Error"), MString("Sorry, the drag & drop operation failed."));
}

int MX11DropTarget::HandleEvent(MX11Window& target, XEvent& event) {
  if (event.type == SelectionNotify) {
    Display* display = event.xselection.display;
    if (!fetching_ || event.xselection.requestor != window_ ||
        event.xselection.selection != Intern(display, "XdndSelection"))
      return 0;
    Deliver(target, event);
    return 1;
  }
  if (event.type != ClientMessage || event.xclient.format != 32) return 0;
  XClientMessageEvent const& m = event.xclient;
  Display* display = m.display;
  Atom const kind = m.message_type;
  unsigned long const source = static_cast<unsigned long>(m.data.l[0]);
  if (kind == Intern(display, "XdndEnter")) {
    Reset();
    source_ = source;
    window_ = m.window;
    version_ = static_cast<int>(static_cast<unsigned long>(m.data.l[1]) >> 24);
    if (version_ > XdndVersion) version_ = XdndVersion;
    Atom const uriList = Intern(display, "text/uri-list");
    if (m.data.l[1] & 1) {
      // More than three types: the list is a property of the source.
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display, source, Intern(display, "XdndTypeList"), 0, 256, False, XA_ATOM, &type, &format,
                             &count, &after, &data) == Success &&
          data && format == 32) {
        auto const* atoms = reinterpret_cast<long const*>(data);
        for (unsigned long i = 0; i < count; ++i) offersUriList_ = offersUriList_ || Atom(atoms[i]) == uriList;
      }
      if (data) XFree(data);
    } else {
      for (int i = 2; i < 5; ++i) offersUriList_ = offersUriList_ || Atom(m.data.l[i]) == uriList;
    }
    return 1;
  }
  // Every other message belongs to the drag that entered, from its own source.
  if (!source_ || source != source_ || m.window != window_) {
    bool const xdnd = kind == Intern(display, "XdndPosition") || kind == Intern(display, "XdndLeave") ||
                      kind == Intern(display, "XdndDrop");
    return xdnd ? 1 : 0;
  }
  bool const takes = offersUriList_ && target.WindowControl && target.WindowControl->Flags.AcceptsFiles && !fetching_;
  if (kind == Intern(display, "XdndPosition")) {
    XEvent reply;
    std::memset(&reply, 0, sizeof reply);
    reply.xclient.type = ClientMessage;
    reply.xclient.display = display;
    reply.xclient.window = source_;
    reply.xclient.message_type = Intern(display, "XdndStatus");
    reply.xclient.format = 32;
    reply.xclient.data.l[0] = static_cast<long>(window_);
    reply.xclient.data.l[1] = takes ? 1 : 0;
    reply.xclient.data.l[4] = takes ? static_cast<long>(Intern(display, "XdndActionCopy")) : None;
    XSendEvent(display, source_, False, NoEventMask, &reply);
    XFlush(display);
    return 1;
  }
  if (kind == Intern(display, "XdndLeave")) {
    if (!fetching_) Reset();
    return 1;
  }
  if (kind == Intern(display, "XdndDrop")) {
    if (!takes) {
      Finish(display, window_, false);
      return 1;
    }
    fetching_ = true;
    Time const time = version_ >= 1 ? static_cast<Time>(m.data.l[2]) : CurrentTime;
    XConvertSelection(display, Intern(display, "XdndSelection"), Intern(display, "text/uri-list"),
                      Intern(display, "M_XDND_DATA"), window_, time);
    XFlush(display);
    return 1;
  }
  return 0;
}
