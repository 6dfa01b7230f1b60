// The clipboard facade over the in-process clipboard: text, bytes, streams and XML trees.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/MException.h"
#include "io/MClipboard.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "tests/io/IOTestSupport.h"
#include "tests/support/MTempFolder.h"

namespace {

// Each test starts from an empty in-process clipboard.
class Clipboard : public ::testing::Test {
protected:
  void SetUp() override {
    fresh_ = new MMemoryClipboard;
    // Install hands back the clipboard that was in place, which TearDown needs to restore.
    old_ = MClipboard::Install(fresh_);
  }
  void TearDown() override {
    // The old clipboard goes back before the fresh one is deleted, so the facade is not left
    // pointing at freed memory.
    MClipboard::Install(old_);
    delete fresh_;
  }
  MMemoryClipboard* fresh_ = nullptr;
  MClipboardSystem* old_ = nullptr;
};

std::string Text(MXmlItem const& item) {
  MMemoryStream s;
  item.Save(s, 1, "utf-8");
  return std::string(s.GetBuffer().GetBytes(), std::size_t(s.GetSize()));
}

TEST_F(Clipboard, TextRoundTripsAsTerminatedUtf16) {
  const MString text = Utf8("Müller \xF0\x9F\x8E\xB5 x");
  MClipboard::Set(text);
  EXPECT_EQ(Narrow(MClipboard::Get()), Narrow(text));
  MBuffer raw;
  MClipboard::Get(MClipboard::TextFlavor, raw);
  // The note is a surrogate pair, so the text has 11 units and the raw flavor 2 * 11 + 2 = 24
  // bytes, closing zero unit included.
  ASSERT_EQ(raw.GetSize(), 2 * text.GetLength() + 2);
  EXPECT_EQ(raw.GetBytes()[raw.GetSize() - 1], 0);
  EXPECT_EQ(raw.GetBytes()[raw.GetSize() - 2], 0);
  unsigned short first = 0;
  std::memcpy(&first, raw.GetBytes(), 2);
  EXPECT_EQ(first, 'M');
}

TEST_F(Clipboard, EmptyOrForeignFlavorIsEmpty) {
  ExpectMException([] { MClipboard::Get(); }, "Clipboard is empty.", 0);
  MBuffer bytes;
  bytes.Allocate(3);
  std::memcpy(bytes.GetWritableBytes(), "abc", 3);
  MClipboard::Set("com.example.colour", bytes);
  ExpectMException([] { MClipboard::Get(); }, "Clipboard is empty.", 0);
  MBuffer none;
  ExpectMException([&] { MClipboard::Get("com.example.other", none); }, "Clipboard is empty.", 0);
  // An empty buffer replaces the three bytes stored before, and reading it back throws just like a
  // flavor that was never set.
  MClipboard::Set("com.example.colour", MBuffer());
  ExpectMException([&] { MClipboard::Get("com.example.colour", none); }, "Clipboard is empty.", 0);
}

TEST_F(Clipboard, XmlTreeComesBackEqual) {
  MXmlItem item;
  item.SetName("colour");
  item.SetAttribute("r", 12);
  MXmlItem* child = new MXmlItem(item, "name");
  // The value holds characters that XML must escape, so a slip in escaping would show in the
  // compared text.
  child->SetValue(Utf8("dark <grey> & \"more\""));
  MClipboard::Set("com.example.colour", item);
  MXmlItem back;
  MClipboard::Get("com.example.colour", back);
  EXPECT_EQ(Text(back), Text(item));
}

TEST_F(Clipboard, GetGivesTheBufferItsOwnCopy) {
  MBuffer put;
  put.Allocate(4);
  std::memcpy(put.GetWritableBytes(), "data", 4);
  MClipboard::Set("x.raw", put);
  std::memcpy(put.GetWritableBytes(), "XXXX", 4);  // the clipboard kept its own bytes

  MBuffer shared;
  shared.Allocate(2);
  std::memcpy(shared.GetWritableBytes(), "ok", 2);
  // Two handles on the same bytes: Get must give shared new storage for its four bytes and leave
  // the two that other refers to untouched.
  MBuffer other = shared;
  MClipboard::Get("x.raw", shared);
  EXPECT_EQ(std::string(shared.GetBytes(), 4), "data");
  EXPECT_EQ(std::string(other.GetBytes(), std::size_t(other.GetSize())), "ok");

  MMemoryStream stream;
  stream.Write("abcdef", 6);
  // The stream stands at its end after the Write, yet six bytes arrive: Set takes the content from
  // the beginning, not from the current position.
  MClipboard::Set("x.raw", stream);
  MMemoryStream back;
  MClipboard::Get("x.raw", back);
  EXPECT_EQ(back.GetSize(), 6);
  EXPECT_EQ(std::string(back.GetBuffer().GetBytes(), 6), "abcdef");
}

}  // namespace
