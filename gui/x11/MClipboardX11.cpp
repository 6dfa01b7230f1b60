#include "gui/x11/MClipboardX11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/MError.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

// An INCR transfer to one requestor: the next chunk goes when it deletes the property.
struct Transfer {
  Window requestor;
  Atom property;
  Atom type;
  std::shared_ptr<Bytes const> data;
  std::size_t offset;
};

[[noreturn]] void ThrowFetch() { MThrow(0, "Error getting data from clipboard."); }

}  // namespace

struct MClipboardX11::State {
  Display* display = nullptr;
  Window window = 0;
  Atom clipboard = 0, targets = 0, timestamp = 0, utf8 = 0, textPlain = 0, incr = 0, data = 0, stamp = 0, manager = 0,
       saveTargets = 0;

  bool owned = false;
  Time ownTime = CurrentTime;
  MCHARBuffer flavor;                   // UTF-8 of the flavor put
  MBuffer bytes;                        // the bytes put, as put
  Atom offered = 0;                     // the target they are served under
  std::shared_ptr<Bytes const> served;  // the bytes as served (UTF-8 for text)
  std::vector<Transfer> transfers;

  std::size_t ChunkBytes() const {
    long units = XExtendedMaxRequestSize(display);
    if (units == 0) units = XMaxRequestSize(display);
    const std::size_t bytes = std::size_t(units) * 4 - 256;
    return bytes < (256u << 10) ? bytes : (256u << 10);
  }

  bool IsTransferWindow(Window w) const {
    for (auto const& t : transfers)
      if (t.requestor == w) return true;
    return false;
  }

  bool IsOurs(XEvent const& e) const { return e.xany.window == window || IsTransferWindow(e.xany.window); }

  void Serve(XSelectionRequestEvent const& r) {
    const Atom property = r.property == None ? r.target : r.property;
    bool ok = false;
    if (owned && r.selection == clipboard && (r.time == CurrentTime || ownTime == CurrentTime || r.time >= ownTime)) {
      if (r.target == targets) {
        Atom list[] = {targets, timestamp, offered};
        XChangeProperty(display, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(list), 3);
        ok = true;
      } else if (r.target == timestamp) {
        long t = long(ownTime);
        XChangeProperty(display, r.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&t), 1);
        ok = true;
      } else if (r.target == offered && served) {
        if (served->size() <= ChunkBytes()) {
          XChangeProperty(display, r.requestor, property, offered, 8, PropModeReplace, served->data(),
                          int(served->size()));
        } else {
          XSelectInput(display, r.requestor, PropertyChangeMask);
          long size = long(served->size());
          XChangeProperty(display, r.requestor, property, incr, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(&size), 1);
          transfers.push_back({r.requestor, property, offered, served, 0});
        }
        ok = true;
      }
    }
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.property = ok ? property : None;
    reply.xselection.time = r.time;
    XSendEvent(display, r.requestor, False, NoEventMask, &reply);
    XFlush(display);
  }

  // The requestor took a chunk: the next one, or the closing empty one.
  bool Continue(XPropertyEvent const& p) {
    if (p.state != PropertyDelete) return IsTransferWindow(p.window);
    for (auto it = transfers.begin(); it != transfers.end(); ++it) {
      if (it->requestor != p.window || it->property != p.atom) continue;
      const std::size_t n = std::min(ChunkBytes(), it->data->size() - it->offset);
      XChangeProperty(display, it->requestor, it->property, it->type, 8, PropModeReplace, it->data->data() + it->offset,
                      int(n));
      it->offset += n;
      if (n == 0) {
        XSelectInput(display, it->requestor, NoEventMask);
        transfers.erase(it);
      }
      XFlush(display);
      return true;
    }
    return IsTransferWindow(p.window);
  }

  bool Handle(XEvent& e) {
    switch (e.type) {
      case SelectionRequest:
        if (e.xselectionrequest.owner != window) return false;
        Serve(e.xselectionrequest);
        return true;
      case SelectionClear:
        if (e.xselectionclear.window != window) return false;
        if (e.xselectionclear.selection == clipboard) owned = false;
        return true;
      case PropertyNotify:
        if (e.xproperty.window == window) return true;
        return Continue(e.xproperty);
      case SelectionNotify:
        return e.xselection.requestor == window;
      default:
        return false;
    }
  }

  // Waits for an event of this window that match accepts, serving the others meanwhile. False on
  // time-out. Events of other windows stay queued for the event loop.
  template <class Match>
  bool WaitFor(Match match, XEvent& out, int timeoutMs) {
    auto const end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      XEvent e;
      while (XCheckIfEvent(display, &e, &State::Predicate, reinterpret_cast<XPointer>(this))) {
        if (match(e)) {
          out = e;
          return true;
        }
        Handle(e);
      }
      auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      XFlush(display);
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, int(left < 50 ? left : 50));
    }
  }

  static Bool Predicate(Display*, XEvent* e, XPointer self) {
    return reinterpret_cast<State*>(self)->IsOurs(*e) ? True : False;
  }

  // Reads and deletes the property of this window: its type and bytes (format 32 items as 4 bytes).
  Atom Read(Bytes& out) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(display, window, data, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &raw) !=
        Success)
      ThrowFetch();
    if (raw) XFree(raw);
    if (after > static_cast<unsigned long>(MaxFetchBytes)) {
      XDeleteProperty(display, window, data);
      ThrowFetch();
    }
    raw = nullptr;
    if (XGetWindowProperty(display, window, data, 0, long((after + 3) / 4), True, AnyPropertyType, &type, &format,
                           &count, &after, &raw) != Success)
      ThrowFetch();
    out.clear();
    if (raw) {
      if (format == 8) {
        out.assign(raw, raw + count);
      } else if (format == 16) {
        auto const* s = reinterpret_cast<unsigned short const*>(raw);
        for (unsigned long i = 0; i < count; ++i)
          out.insert(out.end(), {(unsigned char)(s[i] & 0xFF), (unsigned char)(s[i] >> 8)});
      } else if (format == 32) {
        auto const* l = reinterpret_cast<long const*>(raw);
        for (unsigned long i = 0; i < count; ++i) {
          const std::uint32_t v = std::uint32_t(l[i]);
          out.insert(out.end(),
                     {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16), (unsigned char)(v >> 24)});
        }
      }
      XFree(raw);
    }
    return type;
  }

  // Asks the owner for the target; false when it refuses.
  bool Request(Atom target, Bytes& out) {
    XDeleteProperty(display, window, data);
    XConvertSelection(display, clipboard, target, data, window, CurrentTime);
    XFlush(display);
    XEvent e;
    bool const answered = WaitFor(
        [&](XEvent const& x) {
          return x.type == SelectionNotify && x.xselection.requestor == window && x.xselection.selection == clipboard;
        },
        e, TimeoutMs);
    if (!answered) ThrowFetch();
    if (e.xselection.property == None) return false;
    if (Read(out) != incr) {
      if (out.size() > std::size_t(MaxFetchBytes)) ThrowFetch();
      return true;
    }
    // Incremental: reading deleted the property, which asks for the first chunk.
    if (out.size() >= 4) {
      const std::uint32_t announced = std::uint32_t(out[0]) | std::uint32_t(out[1]) << 8 | std::uint32_t(out[2]) << 16 |
                                      std::uint32_t(out[3]) << 24;
      if (announced > std::uint32_t(MaxFetchBytes)) ThrowFetch();
    }
    out.clear();
    XFlush(display);
    for (;;) {
      XEvent p;
      bool const more = WaitFor(
          [&](XEvent const& x) {
            return x.type == PropertyNotify && x.xproperty.window == window && x.xproperty.atom == data &&
                   x.xproperty.state == PropertyNewValue;
          },
          p, TimeoutMs);
      if (!more) ThrowFetch();
      Bytes chunk;
      Read(chunk);
      XFlush(display);
      if (chunk.empty()) return true;
      if (out.size() + chunk.size() > std::size_t(MaxFetchBytes)) ThrowFetch();
      out.insert(out.end(), chunk.begin(), chunk.end());
    }
  }

  // A server timestamp: the time of a property change of this window.
  Time Now() {
    XChangeProperty(display, window, stamp, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
    XFlush(display);
    XEvent e;
    if (WaitFor(
            [&](XEvent const& x) {
              return x.type == PropertyNotify && x.xproperty.window == window && x.xproperty.atom == stamp;
            },
            e, TimeoutMs))
      return e.xproperty.time;
    return CurrentTime;
  }
};

namespace {

bool IsTextFlavor(MCHARBuffer const& flavor) {
  const std::size_t n = std::strlen(MClipboard::TextFlavor);
  return std::size_t(flavor.GetSize()) == n && std::memcmp(flavor.GetBytes(), MClipboard::TextFlavor, n) == 0;
}

bool SameBytes(MCHARBuffer const& a, MCHARBuffer const& b) {
  return a.GetSize() == b.GetSize() && std::memcmp(a.GetBytes(), b.GetBytes(), std::size_t(a.GetSize())) == 0;
}

MString FromUnits(Bytes const& units16) {
  MWCHARBuffer text;
  int const units = int(units16.size() / 2);
  text.Allocate((units + 1) * 2);
  if (units > 0) std::memcpy(text.GetWritableBytes(), units16.data(), std::size_t(units) * 2);
  text.GetWritablePointer()[units] = 0;
  return MString(text.GetPointer());
}

}  // namespace

MClipboardX11::MClipboardX11(void* display) : state_(new State) {
  State& s = *state_;
  s.display = static_cast<Display*>(display);
  s.window = XCreateSimpleWindow(s.display, DefaultRootWindow(s.display), -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(s.display, s.window, PropertyChangeMask);
  s.clipboard = XInternAtom(s.display, "CLIPBOARD", False);
  s.targets = XInternAtom(s.display, "TARGETS", False);
  s.timestamp = XInternAtom(s.display, "TIMESTAMP", False);
  s.utf8 = XInternAtom(s.display, "UTF8_STRING", False);
  s.textPlain = XInternAtom(s.display, "text/plain;charset=utf-8", False);
  s.incr = XInternAtom(s.display, "INCR", False);
  s.data = XInternAtom(s.display, "M_CLIPBOARD_DATA", False);
  s.stamp = XInternAtom(s.display, "M_CLIPBOARD_TIME", False);
  s.manager = XInternAtom(s.display, "CLIPBOARD_MANAGER", False);
  s.saveTargets = XInternAtom(s.display, "SAVE_TARGETS", False);
}

MClipboardX11::~MClipboardX11() {
  for (auto const& t : state_->transfers) XSelectInput(state_->display, t.requestor, NoEventMask);
  XDestroyWindow(state_->display, state_->window);
  XFlush(state_->display);
  delete state_;
}

void MClipboardX11::Put(MString const& flavor, MBuffer const& bytes) {
  State& s = *state_;
  MCHARBuffer name = flavor.GetUTF8(false);
  auto served = std::make_shared<Bytes>();
  Atom offered = s.utf8;
  if (IsTextFlavor(name)) {
    Bytes units(reinterpret_cast<unsigned char const*>(bytes.GetBytes()),
                reinterpret_cast<unsigned char const*>(bytes.GetBytes()) + bytes.GetSize());
    MCHARBuffer utf8 = FromUnits(units).GetUTF8(false);
    served->assign(utf8.GetBytes(), utf8.GetBytes() + utf8.GetSize());
  } else {
    MCHARBuffer terminated = flavor.GetUTF8(true);
    offered = XInternAtom(s.display, terminated.GetBytes(), False);
    served->assign(bytes.GetBytes(), bytes.GetBytes() + bytes.GetSize());
  }
  const Time now = s.Now();
  XSetSelectionOwner(s.display, s.clipboard, s.window, now);
  if (XGetSelectionOwner(s.display, s.clipboard) != s.window) {
    s.owned = false;
    MThrow(0, "Error opening system clipboard.");
  }
  s.owned = true;
  s.ownTime = now;
  // A view on a literal's bytes would not outlive its caller: an own copy.
  s.flavor = MCHARBuffer();
  s.flavor.Allocate(name.GetSize());
  if (name.GetSize() > 0) std::memcpy(s.flavor.GetWritableBytes(), name.GetBytes(), std::size_t(name.GetSize()));
  s.bytes = MBuffer();
  s.bytes.Allocate(bytes.GetSize());
  if (bytes.GetSize() > 0) std::memcpy(s.bytes.GetWritableBytes(), bytes.GetBytes(), std::size_t(bytes.GetSize()));
  s.offered = offered;
  s.served = std::move(served);
}

bool MClipboardX11::Fetch(MString const& flavor, MBuffer& bytes) {
  State& s = *state_;
  MCHARBuffer name = flavor.GetUTF8(false);
  const Window owner = XGetSelectionOwner(s.display, s.clipboard);
  if (owner == s.window && s.owned) {
    if (!SameBytes(name, s.flavor)) return false;
    bytes = s.bytes;
    return true;
  }
  if (owner == None) return false;
  bool const text = IsTextFlavor(name);
  std::vector<Atom> targets;
  if (text)
    targets = {s.utf8, s.textPlain, XA_STRING};
  else
    targets = {XInternAtom(s.display, flavor.GetUTF8(true).GetBytes(), False)};
  // Only targets the owner lists are asked for (some owners answer any target with their data); an
  // owner that gives no list is asked for each in turn.
  Bytes list;
  if (s.Request(s.targets, list) && list.size() >= 4) {
    std::vector<Atom> offered;
    for (std::size_t i = 0; i + 4 <= list.size(); i += 4)
      offered.push_back(Atom(std::uint32_t(list[i]) | std::uint32_t(list[i + 1]) << 8 |
                             std::uint32_t(list[i + 2]) << 16 | std::uint32_t(list[i + 3]) << 24));
    std::erase_if(targets, [&](Atom t) { return std::find(offered.begin(), offered.end(), t) == offered.end(); });
  }
  for (Atom target : targets) {
    Bytes data;
    if (!s.Request(target, data)) continue;
    if (!text) {
      bytes = MBuffer();
      bytes.Allocate(int(data.size()));
      if (!data.empty()) std::memcpy(bytes.GetWritableBytes(), data.data(), data.size());
      return true;
    }
    MString value;
    if (target == XA_STRING) {
      // Latin-1: each byte is its own code point.
      Bytes units;
      for (unsigned char c : data) units.insert(units.end(), {c, 0});
      value = FromUnits(units);
    } else {
      data.push_back(0);
      value.SetUTF8(reinterpret_cast<char const*>(data.data()));
    }
    bytes = value.CreateUTF16(true);
    return true;
  }
  return false;
}

bool MClipboardX11::HandleEvent(void* event) { return state_->Handle(*static_cast<XEvent*>(event)); }

void MClipboardX11::HandOver() {
  State& s = *state_;
  if (!s.owned || XGetSelectionOwner(s.display, s.clipboard) != s.window) return;
  if (XGetSelectionOwner(s.display, s.manager) == None) return;
  XConvertSelection(s.display, s.manager, s.saveTargets, None, s.window, CurrentTime);
  XFlush(s.display);
  XEvent e;
  s.WaitFor([&](XEvent const& x) { return x.type == SelectionNotify && x.xselection.selection == s.manager; }, e,
            TimeoutMs);
}
