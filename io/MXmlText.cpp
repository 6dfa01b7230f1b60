// The text form of MXmlItem trees: loading through the mark-up tokenizer, saving in the indented
// and the compact layout, plain or inside a zlib stream.

#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "core/MError.h"
#include "core/MEscapeConvertor.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "core/MMemory.h"
#include "io/MAtomicFileStream.h"
#include "io/MFileStream.h"
#include "io/MStreamTextReader.h"
#include "io/MXmlItem.h"
#include "io/MXmlParser.h"
#include "io/MZLibStream.h"

namespace {

// Indentation stops growing at this level so that deep trees keep readable lines.
constexpr int MaxIndentLevel = 32;
// Values longer than this are broken at the first space from this position on.
constexpr int WrapLength = 60;

// One line of output built in place in a block kept from line to line: a line costs no
// allocation and each piece is a copy, not a string operation.
class TextLine {
public:
  TextLine() { Grow(256); }

  // Empties the line and indents it by tabs.
  void Start(int tabs) {
    length_ = 0;
    // A writer that kept the last line would share the block: take a new one then.
    if (text_.GetReferenceCount() != 1) {
      text_.Clear();
      room_ = 0;
      Grow(256);
    }
    MChar* w = Room(tabs);
    for (int i = 0; i < tabs; ++i) w[i] = MChar('\t');
    length_ += tabs;
  }
  void Put(char c) {
    *Room(1) = MChar(c);
    ++length_;
  }
  void Put(MString const& text) { PutRange(text, 0, text.GetLength()); }
  void PutRange(MString const& text, int start, int count) {
    MChar* w = Room(count);
    if (MChar const* units = text.GetUnicodeText()) {
      std::memcpy(static_cast<void*>(w), units + start, sizeof(MChar) * static_cast<std::size_t>(count));
    } else {
      for (int i = 0; i < count; ++i) w[i] = text[start + i];
    }
    length_ += count;
  }
  MString const& Text() {
    text_.SetLength(length_);
    return text_;
  }

private:
  MChar* Room(int n) {
    if (n > room_ - length_) Grow(length_ + n);
    return units_ + length_;
  }
  void Grow(int wanted) {
    if (!text_.IsStatic()) text_.SetLength(length_);
    long long n = 2LL * room_;
    if (n < wanted) n = wanted;
    if (n > 0x3fffffffLL) n = wanted;
    text_.PrepareToModifyAndResize(static_cast<int>(n + 1));
    units_ = text_.GetUnicodeBuffer();
    // The block holds its 8-byte header, the units and the terminator.
    room_ = (text_.GetCapacity() - 10) / 2;
  }

  MString text_;
  MChar* units_ = nullptr;
  int room_ = 0;
  int length_ = 0;
};

// Writes a tree as text. Walks with an explicit stack, so the depth of a tree is bounded by the
// memory it takes, not by the call stack.
class XmlTextWriter {
public:
  explicit XmlTextWriter(MStreamTextWriter& writer) : writer_(writer) { escaper_.InitializeEncoder(); }

  void WriteIndented(MXmlItem const& root) {
    struct Frame {
      MXmlItem const* item;
      int next;
      int level;
    };
    MList<Frame, MItemType::Value> stack;
    if (OpenIndented(root, 0)) stack.Add(Frame{&root, 0, 0});
    while (stack.GetCount() > 0) {
      Frame& top = stack[stack.GetCount() - 1];
      if (top.next < top.item->GetSubItemCount()) {
        MXmlItem const* child = top.item->GetSubItemAt(top.next++);
        int const level = top.level + 1 < MaxIndentLevel ? top.level + 1 : MaxIndentLevel;
        if (OpenIndented(*child, level)) stack.Add(Frame{child, 0, level});
        continue;
      }
      line_.Start(top.level);
      AddEndTag(*top.item);
      writer_.WriteLine(line_.Text());
      stack.Delete(stack.GetCount() - 1);
    }
  }

  void WriteCompact(MXmlItem const& root) {
    struct Frame {
      MXmlItem const* item;
      int next;
    };
    MList<Frame, MItemType::Value> stack;
    if (OpenCompact(root, 0)) stack.Add(Frame{&root, 0});
    while (stack.GetCount() > 0) {
      int const depth = stack.GetCount() - 1;
      Frame& top = stack[depth];
      if (top.next < top.item->GetSubItemCount()) {
        MXmlItem const* child = top.item->GetSubItemAt(top.next++);
        if (OpenCompact(*child, depth + 1)) stack.Add(Frame{child, 0});
        continue;
      }
      line_.Start(0);
      AddEndTag(*top.item);
      EndCompactLine(depth);
      stack.Delete(depth);
    }
  }

private:
  static bool IsLeaf(MXmlItem const& item) { return item.GetSubItemCount() == 0 && item.GetValue().IsEmpty(); }

  // The start tag with its attributes, after what the line holds.
  void AddStartTag(MXmlItem const& item) {
    if (item.GetName().IsEmpty()) {
      MThrow(0, "XML entity cannot have empty name.");
    }
    line_.Put('<');
    line_.Put(item.GetName());
    auto const& attributes = item.GetAttributes();
    for (int i = 0; i < attributes.GetCount(); ++i) {
      line_.Put(' ');
      line_.Put(attributes[i]->name);
      line_.Put('=');
      line_.Put('"');
      line_.Put(escaper_.ConvertSpecialChars(attributes[i]->value));
      line_.Put('"');
    }
  }

  void AddEndTag(MXmlItem const& item) {
    line_.Put('<');
    line_.Put('/');
    line_.Put(item.GetName());
    line_.Put('>');
  }

  // Writes the start of an item; true when its content and end tag follow.
  bool OpenIndented(MXmlItem const& item, int level) {
    line_.Start(level);
    AddStartTag(item);
    if (IsLeaf(item)) {
      line_.Put('/');
      line_.Put('>');
      writer_.WriteLine(line_.Text());
      return false;
    }
    line_.Put('>');
    writer_.WriteLine(line_.Text());
    if (!item.GetValue().IsEmpty()) WriteWrapped(escaper_.ConvertSpecialChars(item.GetValue()), level + 1);
    return true;
  }

  // The value in lines of at least WrapLength characters, broken at spaces (which are dropped;
  // reading joins the lines with one space again).
  void WriteWrapped(MString const& value, int tabs) {
    int const n = value.GetLength();
    int start = 0;
    while (start < n) {
      line_.Start(tabs);
      int const space = n <= start + WrapLength ? -1 : value.Search(MChar(' '), start + WrapLength);
      if (space < 0) {
        line_.PutRange(value, start, n - start);
        writer_.WriteLine(line_.Text());
        return;
      }
      line_.PutRange(value, start, space - start);
      writer_.WriteLine(line_.Text());
      start = space + 1;
    }
  }

  bool OpenCompact(MXmlItem const& item, int depth) {
    line_.Start(0);
    AddStartTag(item);
    if (IsLeaf(item)) {
      line_.Put('/');
      line_.Put('>');
      EndCompactLine(depth);
      return false;
    }
    line_.Put('>');
    if (!item.GetValue().IsEmpty()) line_.Put(escaper_.ConvertSpecialChars(item.GetValue()));
    writer_.WriteString(line_.Text());
    return true;
  }

  // Writes the line; only the root and its direct sub-items end their lines.
  void EndCompactLine(int depth) {
    if (depth <= 1)
      writer_.WriteLine(line_.Text());
    else
      writer_.WriteString(line_.Text());
  }

  MStreamTextWriter& writer_;
  MEscapeConvertor escaper_;
  TextLine line_;
};

// Passes reads through and keeps the first error of the stream below. The text reader ends a line
// at a read error as at the end of the data, and a damaged or unreadable file must not load as a
// shorter document.
class ReadErrorKeeper : public MStream {
public:
  explicit ReadErrorKeeper(MStream& inner) : inner_(inner) {}

  MStream* GetStream() override { return &inner_; }
  int Read(void* data, int size) override {
    try {
      return inner_.Read(data, size);
    } catch (MException const& e) {
      if (!error_) error_.emplace(e);
      throw;
    }
  }
  void ThrowIfFailed() const {
    if (error_) throw *error_;
  }

private:
  MStream& inner_;
  std::optional<MException> error_;
};

}  // namespace

// ---- saving ----

void MXmlItem::Save(MStream& stream, char compact, MString const& encoding) const {
  MStreamTextWriter writer(stream, encoding);
  MString header("<?xml version=\"1.0\" encoding=\"");
  header << encoding << "\"?>";
  writer.WriteLine(header);
  XmlTextWriter text(writer);
  if (compact)
    text.WriteCompact(*this);
  else
    text.WriteIndented(*this);
  writer.Close();
}

void MXmlItem::Save(MString const& path, char compact, MString const& encoding) const {
  // A crash or a full disk must not leave a truncated file where the old one was.
  MAtomicFileStream file(path);
  Save(file, compact, encoding);
  file.Commit();
}

void MXmlItem::SaveCompressed(MStream& stream, MString const& encoding) const {
  auto compressor = std::make_unique<MZLibStream>(&stream, 1, 100);
  Save(*compressor, 1, encoding);
  compressor->Finalize();
  compressor->Close();
}

void MXmlItem::SaveCompressed(MString const& path, MString const& encoding) const {
  MAtomicFileStream file(path);
  SaveCompressed(file, encoding);
  file.Commit();
}

// ---- loading ----

bool MXmlItem::Load(MStream& stream) {
  EmptyContents();
  MLibraryInternals::MXMLParser builder(*this);
  ReadErrorKeeper source(stream);
  // A large read-ahead: one read and one refill per 64 KiB rather than per KiB.
  MStreamTextReader reader(source, MString("utf-8"), 65536);
  MWordParser parser(reader);
  bool seen = false;
  try {
    seen = builder.Process(parser);
  } catch (MException const&) {
    // What the tokenizer made of a cut-off text matters less than why it was cut off.
    source.ThrowIfFailed();
    throw;
  } catch (std::bad_alloc const&) {
    // The tree's nodes come from new: a text too big for memory fails like every other
    // allocation, and the part already built is given back first.
    EmptyContents();
    MThrowOutOfMemory();
  }
  source.ThrowIfFailed();
  // A file cut short must not pass for a shorter one: the next save would lose the rest.
  if (builder.HasOpenElement()) MWordParser::ThrowInvalidContents("The file ends inside an element.");
  if (name_.IsEmpty()) {
    MThrow(0, "The XML does not contain any elements.");
  }
  return seen;
}

void MXmlItem::Load(MString const& path) {
  MFileStream file(path, OpenRead);
  Load(file);
}

void MXmlItem::LoadCompressed(MStream& stream) {
  long long const position = stream.GetPosition();
  // A zlib header says the data are compressed; then the inflater's error is the answer (a cut
  // file must not be read again as text). Anything else is read as plain text.
  unsigned char head[2] = {0, 0};
  int got = 0;
  while (got < 2) {
    int const n = stream.Read(head + got, 2 - got);
    if (n <= 0) break;
    got += n;
  }
  stream.Seek(position, MStream::Begin);
  bool const zlib = got == 2 && (head[0] & 0x0F) == 8 && (head[0] >> 4) <= 7 && ((head[0] << 8) | head[1]) % 31 == 0;
  if (!zlib) {
    Load(stream);
    return;
  }
  MZLibStream inflater(&stream, 0, 100);
  Load(inflater);
  inflater.Close();
}

void MXmlItem::LoadCompressed(MString const& path) {
  MFileStream file(path, OpenRead);
  LoadCompressed(file);
}
