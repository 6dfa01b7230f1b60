// The text form of MXmlItem trees: loading through the mark-up tokenizer, saving in the indented
// and the compact layout, plain or inside a zlib stream.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "core/MError.h"
#include "core/MEscapeConvertor.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "core/MMemory.h"
#include "core/MThreadKept.h"
#include "io/MAtomicFileStream.h"
#include "io/MEncoding.h"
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
  void Put(MChar const* units, int count) {
    MChar* w = Room(count);
    std::memcpy(static_cast<void*>(w), units, sizeof(MChar) * static_cast<std::size_t>(count));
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

// Output through the text writer's codec, a line at a time, as any encoding needs it.
class CodecSink {
public:
  explicit CodecSink(MStreamTextWriter& writer) : writer_(writer) {}

  void Start(int tabs) { line_.Start(tabs); }
  void Put(char c) { line_.Put(c); }
  void Put(MChar const* units, int count) { line_.Put(units, count); }
  void EndLine() { writer_.WriteLine(line_.Text()); }
  void EndString() { writer_.WriteString(line_.Text()); }

private:
  MStreamTextWriter& writer_;
  TextLine line_;
};

// UTF-8 output, the common case, straight into the writer's buffer. Each piece is encoded on its
// own; the line-wise codec gives the same bytes because every piece of a line borders on an ASCII
// character (a tag's punctuation, a tab, a space where a value was wrapped), which ends a pending
// surrogate there as well.
class Utf8Sink {
public:
  explicit Utf8Sink(MStreamTextWriter& writer) : out_(writer.GetWriter()) {}

  void Start(int tabs) {
    for (int i = 0; i < tabs; ++i) out_.PutByte('\t');
  }
  void Put(char c) { out_.PutByte(static_cast<unsigned char>(c)); }
  void Put(MChar const* units, int count) { MEncoding::UTF8.WriteUnits(out_, units, count); }
  void EndLine() { out_.PutByte('\n'); }
  void EndString() {}

private:
  MStreamWriter& out_;
};

// The entity references written for the converter's special characters, by character.
class EntityTable {
public:
  EntityTable() {
    for (int i = 0; i < MEscapeConvertor::DefItemCount; ++i) {
      MEscapeConvertor::Item const& item = MEscapeConvertor::DefItems[i];
      auto const c = static_cast<unsigned char>(item.code);
      if (c >= 128) continue;
      int n = 0;
      units_[c][n++] = MChar('&');
      for (char const* name = item.name; *name != 0 && n < MaxLength - 1; ++name) units_[c][n++] = MChar(*name);
      units_[c][n++] = MChar(';');
      lengths_[c] = static_cast<unsigned char>(n);
    }
  }
  static constexpr int MaxLength = 8;

  // The reference's length, 0 for a character written as it is.
  int Length(MChar c) const { return c.code < 128 ? lengths_[c.code] : 0; }
  MChar const* Units(MChar c) const { return units_[c.code]; }

private:
  unsigned char lengths_[128] = {};
  MChar units_[128][MaxLength] = {};
};

EntityTable const& Entities() {
  static EntityTable const table;
  return table;
}

// Writes a tree as text through a sink. Walks with an explicit stack, so the depth of a tree is
// bounded by the memory it takes, not by the call stack.
template <class Sink>
class XmlTextWriter {
public:
  explicit XmlTextWriter(Sink& sink) : sink_(sink), entities_(Entities()) {}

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
      sink_.Start(top.level);
      AddEndTag(*top.item);
      sink_.EndLine();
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
      sink_.Start(0);
      AddEndTag(*top.item);
      EndCompactLine(depth);
      stack.Delete(depth);
    }
  }

private:
  struct Span {
    MChar const* units;
    int count;
  };

  static bool IsLeaf(MXmlItem const& item) { return item.GetSubItemCount() == 0 && item.GetValue().IsEmpty(); }

  // The units of a text: a heap string's own, a literal's widened into a block kept for it.
  Span UnitsOf(MString const& text, std::vector<MChar>& widened) {
    int const n = text.GetLength();
    if (MChar const* units = text.GetUnicodeText()) return Span{units, n};
    if (widened.size() < static_cast<std::size_t>(n)) widened.resize(static_cast<std::size_t>(n));
    // Loaded names are literals too: straight from the bytes, read with their sign as a literal's are.
    char const* const bytes = text.GetStaticText();
    MChar* const w = widened.data();
    for (int i = 0; i < n; ++i) w[i] = MChar(bytes[i]);
    return Span{w, n};
  }

  void Put(MString const& text) {
    Span const s = UnitsOf(text, widened_);
    sink_.Put(s.units, s.count);
  }

  // Whether the units hold a character written as an entity reference; most texts hold none.
  bool NeedsEscaping(Span s) const {
    for (int i = 0; i < s.count; ++i)
      if (entities_.Length(s.units[i]) != 0) return true;
    return false;
  }

  // The units with their special characters as entity references, written piece by piece from
  // the text itself: an escaped copy of a long value took up to six times its size.
  void PutEscaped(Span s) {
    int from = 0;
    for (int i = 0; i < s.count; ++i) {
      int const length = entities_.Length(s.units[i]);
      if (length == 0) continue;
      if (i > from) sink_.Put(s.units + from, i - from);
      sink_.Put(entities_.Units(s.units[i]), length);
      from = i + 1;
    }
    if (s.count > from) sink_.Put(s.units + from, s.count - from);
  }

  // Starts a line with the start tag and its attributes. The name is checked before anything of
  // the line is written, so a failure leaves the lines before it whole.
  void StartWithTag(MXmlItem const& item, int tabs) {
    if (item.GetName().IsEmpty()) {
      MThrow(0, "XML entity cannot have empty name.");
    }
    sink_.Start(tabs);
    sink_.Put('<');
    Put(item.GetName());
    auto const& attributes = item.GetAttributes();
    for (int i = 0; i < attributes.GetCount(); ++i) {
      sink_.Put(' ');
      Put(attributes[i]->name);
      sink_.Put('=');
      sink_.Put('"');
      PutEscaped(UnitsOf(attributes[i]->value, widened_));
      sink_.Put('"');
    }
  }

  void AddEndTag(MXmlItem const& item) {
    sink_.Put('<');
    sink_.Put('/');
    Put(item.GetName());
    sink_.Put('>');
  }

  // Writes the start of an item; true when its content and end tag follow.
  bool OpenIndented(MXmlItem const& item, int level) {
    StartWithTag(item, level);
    if (IsLeaf(item)) {
      sink_.Put('/');
      sink_.Put('>');
      sink_.EndLine();
      return false;
    }
    sink_.Put('>');
    sink_.EndLine();
    if (!item.GetValue().IsEmpty()) WriteWrapped(UnitsOf(item.GetValue(), widened_), level + 1);
    return true;
  }

  // The value in lines of at least WrapLength characters, broken at spaces (which are dropped;
  // reading joins the lines with one space again). The length counts the escaped form; entity
  // references hold no space, so the breaks fall where they would in an escaped copy.
  void WriteWrapped(Span value, int tabs) {
    bool const escaping = NeedsEscaping(value);
    int const n = value.count;
    int start = 0;
    while (start < n) {
      sink_.Start(tabs);
      int space = -1;
      if (!escaping) {
        for (int i = start + WrapLength; i < n && space < 0; ++i) {
          if (value.units[i].code == ' ') space = i;
        }
      } else {
        int length = 0;
        for (int i = start; i < n && space < 0; ++i) {
          if (length >= WrapLength && value.units[i].code == ' ') space = i;
          length += std::max(1, entities_.Length(value.units[i]));
        }
      }
      int const end = space < 0 ? n : space;
      if (escaping)
        PutEscaped(Span{value.units + start, end - start});
      else
        sink_.Put(value.units + start, end - start);
      sink_.EndLine();
      start = end + 1;
    }
  }

  bool OpenCompact(MXmlItem const& item, int depth) {
    StartWithTag(item, 0);
    if (IsLeaf(item)) {
      sink_.Put('/');
      sink_.Put('>');
      EndCompactLine(depth);
      return false;
    }
    sink_.Put('>');
    if (!item.GetValue().IsEmpty()) PutEscaped(UnitsOf(item.GetValue(), widened_));
    sink_.EndString();
    return true;
  }

  // Ends the line; only the root and its direct sub-items end their lines.
  void EndCompactLine(int depth) {
    if (depth <= 1)
      sink_.EndLine();
    else
      sink_.EndString();
  }

  Sink& sink_;
  EntityTable const& entities_;
  std::vector<MChar> widened_;
};

template <class Sink>
void WriteTree(MStreamTextWriter& writer, MXmlItem const& root, char compact) {
  Sink sink(writer);
  XmlTextWriter<Sink> text(sink);
  if (compact)
    text.WriteCompact(root);
  else
    text.WriteIndented(root);
}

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

// The loader's 64 KiB read-ahead (one read and one refill per 64 KiB rather than per KiB), kept
// per thread for the next load: a preset of 2 KB is loaded on its own, and a fresh block cost more
// than its text. A load inside a load (a stream that loads as it is read) gets a block of its own.
class ReadAheadBlock {
public:
  static constexpr int Size = 65536;

  ReadAheadBlock() {
    if (Kept* kept = MThreadKept<Kept>()) bytes_ = std::exchange(kept->bytes, nullptr);
    if (!bytes_) bytes_ = static_cast<char*>(MAllocateOrThrow(Size));
  }
  ~ReadAheadBlock() {
    Kept* const kept = MThreadKept<Kept>();
    if (kept && !kept->bytes) {
      kept->bytes = bytes_;
      return;
    }
    std::free(bytes_);
  }
  ReadAheadBlock(ReadAheadBlock const&) = delete;
  ReadAheadBlock& operator=(ReadAheadBlock const&) = delete;

  char* Bytes() const { return bytes_; }

private:
  struct Kept {
    char* bytes = nullptr;
    ~Kept() { std::free(bytes); }
  };

  char* bytes_ = nullptr;
};

}  // namespace

// ---- saving ----

void MXmlItem::Save(MStream& stream, char compact, MString const& encoding) const {
  // A large buffer: one write to the stream per 64 KiB rather than per KiB.
  MStreamTextWriter writer(stream, encoding, 65536);
  MString header("<?xml version=\"1.0\" encoding=\"");
  header << encoding << "\"?>";
  writer.WriteLine(header);
  if (writer.GetCodec() == &MEncoding::UTF8)
    WriteTree<Utf8Sink>(writer, *this, compact);
  else
    WriteTree<CodecSink>(writer, *this, compact);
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

bool MXmlItem::Load(MStream& stream) { return LoadText(stream, false); }

long long MXmlItem::LoadPacked(MStream& stream, long long memory) {
  long long peak = 0;
  LoadText(stream, true, memory, &peak);
  return peak;
}

bool MXmlItem::LoadText(MStream& stream, bool pack, long long memory, long long* peak) {
  EmptyContents();
  MLibraryInternals::MXMLParser builder(*this, pack, memory);
  ReadErrorKeeper source(stream);
  ReadAheadBlock readAhead;
  MStreamTextReader reader(source, MString("utf-8"), readAhead.Bytes(), ReadAheadBlock::Size);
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
  if (peak) *peak = builder.GetPeakCharge();
  return seen;
}

void MXmlItem::Load(MString const& path) {
  MFileStream file(path, OpenRead);
  Load(file);
}

namespace {

// Passes reads through, counting what a load takes from them: the text's bytes and the estimate
// of the tree they build (MXmlItem::LoadBound). Past a bound the text counts as damaged. Counting
// here, below the tokenizer, keeps the count ahead of what has been built.
class XmlBoundedReader : public MStream {
public:
  XmlBoundedReader(MStream& inner, MXmlItem::LoadBound const& bound) : inner_(inner), bound_(bound) {}

  MStream* GetStream() override { return &inner_; }
  int Read(void* data, int size) override {
    int const n = inner_.Read(data, size);
    if (n <= 0) return n;
    bytes_ += n;
    if (bound_.text >= 0 && bytes_ > bound_.text) MThrowInvalidContents("The text is longer than allowed.");
    if (bound_.memory >= 0) {
      Count(static_cast<unsigned char const*>(data), n);
      if (Estimate() > bound_.memory) MThrowInvalidContents("The text would need more memory than allowed.");
    }
    return n;
  }

private:
  // Through memchr, which passes many bytes at a time: most of a text lies between the marks.
  void Count(unsigned char const* bytes, int n) {
    unsigned char const* const end = bytes + n;
    // A "<" at the end of the last block waited for the byte after it.
    if (openPending_ && !ClosesNoElement(bytes[0])) ++elements_;
    openPending_ = false;
    for (unsigned char const* at = Find(bytes, end, '<'); at; at = Find(at + 1, end, '<')) {
      if (at + 1 == end) {
        openPending_ = true;
        break;
      }
      if (!ClosesNoElement(at[1])) ++elements_;
    }
    for (unsigned char const* at = Find(bytes, end, '='); at; at = Find(at + 1, end, '=')) ++attributes_;
  }
  static unsigned char const* Find(unsigned char const* from, unsigned char const* end, int c) {
    return static_cast<unsigned char const*>(std::memchr(from, c, static_cast<std::size_t>(end - from)));
  }
  // After "<": an end tag, a comment, CDATA or declaration, a processing instruction.
  static bool ClosesNoElement(unsigned char next) { return next == '/' || next == '!' || next == '?'; }
  long long Estimate() const {
    return elements_ * bound_.perElement + attributes_ * bound_.perAttribute + bytes_ * bound_.perByte;
  }

  MStream& inner_;
  MXmlItem::LoadBound const bound_;
  long long bytes_ = 0;
  long long elements_ = 0;
  long long attributes_ = 0;
  bool openPending_ = false;
};

void LoadXmlWithin(MXmlItem& item, MStream& stream, MXmlItem::LoadBound const& bound) {
  if (bound.text < 0 && bound.memory < 0) {
    item.Load(stream);
    return;
  }
  XmlBoundedReader bounded(stream, bound);
  item.Load(bounded);
}

// Whether the data from the stream's position on start with a zlib header; the stream is put back.
// Then the inflater's error is the answer (a cut file must not be read again as text).
bool StartsDeflated(MStream& stream) {
  long long const position = stream.GetPosition();
  unsigned char head[2] = {0, 0};
  int got = 0;
  while (got < 2) {
    int const n = stream.Read(head + got, 2 - got);
    if (n <= 0) break;
    got += n;
  }
  stream.Seek(position, MStream::Begin);
  return got == 2 && (head[0] & 0x0F) == 8 && (head[0] >> 4) <= 7 && ((head[0] << 8) | head[1]) % 31 == 0;
}

}  // namespace

void MXmlItem::LoadCompressed(MStream& stream, LoadBound const& bound) {
  // Anything that does not start with a zlib header is read as plain text.
  if (!StartsDeflated(stream)) {
    // A text whose size is known to be too long is refused without reading it.
    long long const size = stream.GetRemainingSize();
    if (bound.text >= 0 && size > bound.text) {
      EmptyContents();
      MThrowInvalidContents("The text is longer than allowed.");
    }
    LoadXmlWithin(*this, stream, bound);
    return;
  }
  MZLibStream inflater(&stream, 0, 100);
  LoadXmlWithin(*this, inflater, bound);
  inflater.Close();
}

void MXmlItem::LoadCompressed(MStream& stream, long long limit) {
  LoadBound bound;
  bound.text = limit;
  LoadCompressed(stream, bound);
}

void MXmlItem::LoadCompressed(MString const& path) {
  MFileStream file(path, OpenRead);
  LoadCompressed(file);
}
