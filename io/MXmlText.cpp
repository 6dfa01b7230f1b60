// The text form of MXmlItem trees: loading through the mark-up tokenizer, saving in the indented
// and the compact layout, plain or inside a zlib stream.

#include <memory>
#include <optional>

#include "core/MError.h"
#include "core/MEscapeConvertor.h"
#include "core/MException.h"
#include "core/MLocale.h"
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
      MString& line = StartLine(top.level);
      line << "</" << top.item->GetName() << ">";
      writer_.WriteLine(line);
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
      MString& tag = StartLine(0);
      tag << "</" << top.item->GetName() << ">";
      EndCompactLine(tag, depth);
      stack.Delete(depth);
    }
  }

private:
  static void AppendRange(MString& line, MString const& text, int start, int count) {
    if (MChar const* units = text.GetUnicodeText())
      line.AddCharacterBuffer(units + start, count);
    else
      line << text.GetSubString(start, count);
  }

  // The line buffer emptied (its block kept, so lines cost no allocation) and indented by tabs.
  MString& StartLine(int tabs) {
    line_.PrepareToModifyAndResize(1);
    line_.SetLength(0);
    line_.AddCharacters(MChar('\t'), tabs);
    return line_;
  }

  static bool IsLeaf(MXmlItem const& item) { return item.GetSubItemCount() == 0 && item.GetValue().IsEmpty(); }

  // The start tag with its attributes, after the given text.
  void AddStartTag(MString& line, MXmlItem const& item) {
    if (item.GetName().IsEmpty()) {
      MThrow(0, "XML entity cannot have empty name.");
    }
    line << "<" << item.GetName();
    auto const& attributes = item.GetAttributes();
    for (int i = 0; i < attributes.GetCount(); ++i) {
      line << " " << attributes[i]->name << "=\"" << escaper_.ConvertSpecialChars(attributes[i]->value) << "\"";
    }
  }

  // Writes the start of an item; true when its content and end tag follow.
  bool OpenIndented(MXmlItem const& item, int level) {
    MString& line = StartLine(level);
    AddStartTag(line, item);
    if (IsLeaf(item)) {
      line << "/>";
      writer_.WriteLine(line);
      return false;
    }
    line << ">";
    writer_.WriteLine(line);
    if (!item.GetValue().IsEmpty()) WriteWrapped(escaper_.ConvertSpecialChars(item.GetValue()), level + 1);
    return true;
  }

  // The value in lines of at least WrapLength characters, broken at spaces (which are dropped;
  // reading joins the lines with one space again).
  void WriteWrapped(MString const& value, int tabs) {
    int const n = value.GetLength();
    int start = 0;
    while (start < n) {
      MString& line = StartLine(tabs);
      int const space = n <= start + WrapLength ? -1 : value.Search(MChar(' '), start + WrapLength);
      if (space < 0) {
        AppendRange(line, value, start, n - start);
        writer_.WriteLine(line);
        return;
      }
      AppendRange(line, value, start, space - start);
      writer_.WriteLine(line);
      start = space + 1;
    }
  }

  bool OpenCompact(MXmlItem const& item, int depth) {
    MString& text = StartLine(0);
    AddStartTag(text, item);
    if (IsLeaf(item)) {
      text << "/>";
      EndCompactLine(text, depth);
      return false;
    }
    text << ">";
    if (!item.GetValue().IsEmpty()) text << escaper_.ConvertSpecialChars(item.GetValue());
    writer_.WriteString(text);
    return true;
  }

  // Only the root and its direct sub-items end their lines.
  void EndCompactLine(MString const& text, int depth) {
    if (depth <= 1)
      writer_.WriteLine(text);
    else
      writer_.WriteString(text);
  }

  MStreamTextWriter& writer_;
  MEscapeConvertor escaper_;
  MString line_;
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
