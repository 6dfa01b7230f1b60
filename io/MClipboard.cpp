#include "io/MClipboard.h"

#include <cstring>

#include "core/MError.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"

char const* const MClipboard::TextFlavor = "public.utf16-plain-text";

namespace {

MMemoryClipboard& InProcess() {
  static MMemoryClipboard clipboard;
  return clipboard;
}

MClipboardSystem* installed = nullptr;

bool SameBytes(MCHARBuffer const& a, MCHARBuffer const& b) {
  return a.GetSize() == b.GetSize() && std::memcmp(a.GetBytes(), b.GetBytes(), std::size_t(a.GetSize())) == 0;
}

}  // namespace

void MMemoryClipboard::Put(MString const& flavor, MBuffer const& bytes) {
  // GetUTF8 of a literal is a view on the caller's bytes: keep an own copy.
  MCHARBuffer name = flavor.GetUTF8(false);
  flavor_ = MCHARBuffer();
  flavor_.Allocate(name.GetSize());
  if (name.GetSize() > 0) std::memcpy(flavor_.GetWritableBytes(), name.GetBytes(), std::size_t(name.GetSize()));
  // Our own copy: the caller may write into its buffer afterwards.
  bytes_ = MBuffer();
  bytes_.Allocate(bytes.GetSize());
  if (bytes.GetSize() > 0) std::memcpy(bytes_.GetWritableBytes(), bytes.GetBytes(), std::size_t(bytes.GetSize()));
}

bool MMemoryClipboard::Fetch(MString const& flavor, MBuffer& bytes) {
  if (flavor_.GetSize() == 0 || !SameBytes(flavor_, flavor.GetUTF8(false))) return false;
  bytes = bytes_;
  return true;
}

MClipboardSystem* MClipboard::Install(MClipboardSystem* system) {
  MClipboardSystem* old = installed;
  installed = system;
  return old;
}

MClipboardSystem& MClipboard::GetSystem() { return installed ? *installed : InProcess(); }

void MClipboard::Set(MString const& flavor, MBuffer const& bytes) { GetSystem().Put(flavor, bytes); }

void MClipboard::Get(MString const& flavor, MBuffer& bytes) {
  MBuffer data;
  if (!GetSystem().Fetch(flavor, data) || data.GetSize() == 0) MThrow(0, "Clipboard is empty.");
  // Allocate makes the buffer its own before it is written.
  bytes.Allocate(data.GetSize());
  std::memcpy(bytes.GetWritableBytes(), data.GetBytes(), std::size_t(data.GetSize()));
}

void MClipboard::Set(MString const& text) { Set(TextFlavor, text.GetUTF16(true)); }

MString MClipboard::Get() {
  MBuffer bytes;
  Get(TextFlavor, bytes);
  // One zero unit after the data ends the text even when the data carry none (or an odd byte).
  int const units = bytes.GetSize() / 2;
  MWCHARBuffer text;
  text.Allocate((units + 1) * 2);
  std::memcpy(text.GetWritableBytes(), bytes.GetBytes(), std::size_t(units) * 2);
  text.GetWritablePointer()[units] = 0;
  return MString(text.GetPointer());
}

void MClipboard::Set(MString const& flavor, MMemoryStream& stream) {
  stream.Compress();
  Set(flavor, stream.GetBuffer());
}

void MClipboard::Get(MString const& flavor, MMemoryStream& stream) {
  MBuffer bytes;
  Get(flavor, bytes);
  stream.Attach(bytes);
}

void MClipboard::Set(MString const& flavor, MXmlItem& item) {
  MMemoryStream stream;
  item.Save(stream, 0, "utf-8");
  Set(flavor, stream);
}

void MClipboard::Get(MString const& flavor, MXmlItem& item) {
  MMemoryStream stream;
  Get(flavor, stream);
  item.Load(stream);
}
