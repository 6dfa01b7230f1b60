#pragma once

#include "core/MBuffer.h"
#include "core/MString.h"

class MMemoryStream;
class MXmlItem;

// The system's side of the clipboard: one item carrying bytes under one flavor. The in-process
// MMemoryClipboard serves until a window system installs its own (the X11 one when it opens a
// display). GUI thread only.
class MClipboardSystem {
public:
  virtual ~MClipboardSystem() = default;
  // Replaces the content by bytes under flavor. Throws "Error opening system clipboard." when the
  // clipboard cannot be taken, "Error copying data to clipboard." when the data cannot be put.
  virtual void Put(MString const& flavor, MBuffer const& bytes) = 0;
  // The bytes of the first flavor of the item that conforms to flavor; false when the clipboard is
  // empty or carries nothing conforming. Throws "Error getting data from clipboard." when the data
  // cannot be fetched.
  virtual bool Fetch(MString const& flavor, MBuffer& bytes) = 0;
};

// The clipboard inside this process only: what tests and display-less programs use.
class MMemoryClipboard : public MClipboardSystem {
public:
  void Put(MString const& flavor, MBuffer const& bytes) override;
  bool Fetch(MString const& flavor, MBuffer& bytes) override;

private:
  MCHARBuffer flavor_;  // UTF-8 of the flavor; empty while the clipboard is empty
  MBuffer bytes_;
};

// Static access to the clipboard: bytes under a flavor (a type name such as
// "public.utf16-plain-text"), and on top of that text, memory streams and XML trees. Every Set
// replaces the whole content by one item of one flavor. Get fills from the first flavor that
// conforms to the requested one and throws "Clipboard is empty." when there is none or its data
// are empty. Failures are MException with code 0 and a translated text. GUI thread only.
class MClipboard {
public:
  MClipboard() = delete;

  static char const* const TextFlavor;  // "public.utf16-plain-text"

  static void Set(MString const& flavor, MBuffer const& bytes);
  // The buffer is made its own first, so a buffer it shares bytes with is not touched.
  static void Get(MString const& flavor, MBuffer& bytes);
  // Text as UTF-16 units in the processor's byte order plus one zero unit.
  static void Set(MString const& text);
  // The text up to its first zero unit.
  static MString Get();
  // The stream's buffer, trimmed to its size.
  static void Set(MString const& flavor, MMemoryStream& stream);
  // The stream is attached to the bytes.
  static void Get(MString const& flavor, MMemoryStream& stream);
  // The item's indented text with the "utf-8" header line.
  static void Set(MString const& flavor, MXmlItem& item);
  // Replaces the item's content by the tree the bytes hold.
  static void Get(MString const& flavor, MXmlItem& item);

  // Puts a system clipboard in place (not owned; null goes back to the in-process one) and
  // returns the one it replaces.
  static MClipboardSystem* Install(MClipboardSystem* system);
  static MClipboardSystem& GetSystem();
};
