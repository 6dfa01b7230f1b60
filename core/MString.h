#pragma once

#include <cstdlib>
#include <string_view>

#include "core/MBuffer.h"
#include "core/MChar.h"
#include "core/MList.h"

class MStream;
class MStringFormatter;
class MStringList;
namespace MCharFilter {
class Interface;
}

// MString, declared further down after the helpers it needs:
//
// The framework's text type: UTF-16 code units, copy on write.
//
// Two storage modes. Literal mode points at a constant zero-terminated 8-bit text owned by somebody
// else (a literal of the program) that outlives the string; it costs no allocation and is never
// freed, and its bytes read as code units with their sign (0x80-0xFF give U+FF80-U+FFFF). Heap mode
// points into a malloc'ed block laid out as {int capacity in bytes, int reference count, code units,
// zero unit}; copies share the block until one of them is edited. The empty string is the literal "".
//
// Indexes and counts are signed; out-of-range arguments are clipped, not reported. Reference counts
// are plain integers, so a string and its copies belong to one thread at a time. An allocation that
// fails throws MException "Out of memory.".

// Appending MCRLF to a string adds one line feed (never a carriage return).
enum MCRLFENUM { MCRLF };

// Character classes for the trimming and splitting templates of MString. Each has
// `Belongs(MChar)`, true when the character is in the class (the part that is cut off).
namespace CutOffClassificators {

// Codes 32 or less: control characters, the zero unit and the space.
struct Whitespace {
  bool Belongs(MChar c) const { return c.code <= 32; }
};

// The line feed.
struct Newline {
  bool Belongs(MChar c) const { return c.code == 10; }
};

// Control characters other than the zero unit, tab and line feed (so the carriage return is one).
struct BadCharacter {
  bool Belongs(MChar c) const { return (c.code >= 1 && c.code <= 8) || (c.code >= 11 && c.code <= 31); }
};

// Characters a character filter rejects (cutting keeps what the filter accepts). The filter type
// is only needed where the classifier is used, so this header does not depend on the filters.
struct Filter {
  MCharFilter::Interface const* filter;
  template <class F = MCharFilter::Interface>
  bool Belongs(MChar c) const {
    return !static_cast<F const*>(filter)->IsGoodCharacter(c);
  }
};

// One given code unit.
struct SpecificCharacter {
  MChar character;
  bool Belongs(MChar c) const { return c.code == character.code; }
};

}  // namespace CutOffClassificators

class MString {
public:
  // Capacity rule of heap blocks.
  struct DataObjectType {
    // Block size in bytes for n code units including the terminator: 2n + 8 rounded up to a power
    // of two. Throws "Out of memory." when that exceeds what a block header can hold.
    static int GetSize(int n);
  };

  // The text of every empty string.
  static char const* const EmptyStaticString;

  MString() : data_(const_cast<char*>(EmptyStaticString)), flags_(1) {}
  // Literal mode on the text (kept, not copied); null gives the empty string.
  MString(char const* literal) { InitializeStaticString(literal); }
  // Heap copy of a writable 8-bit text up to its zero byte; null gives the empty string.
  MString(char* text) { Initialize(text); }
  // Heap copy of every byte of the text (zero bytes too), widened as the literal mode reads them.
  // The way from a std::string: MString(s.c_str()) would keep a pointer into s.
  explicit MString(std::string_view text);
  // Heap copy of a zero-terminated UTF-16 text; null gives the empty string.
  MString(unsigned short const* text) { Initialize(text); }
  MString(MString const& other) { Attach(other); }
  MString(MString&& other) noexcept : data_(other.data_), length_(other.length_), flags_(other.flags_) {
    other.data_ = const_cast<char*>(EmptyStaticString);
    other.length_ = 0;
    other.flags_ |= 1;
  }
  ~MString() { Detach(); }

  MString& operator=(MString const& other);
  // Inline: the tokenizer moves every name and value it reads into place.
  MString& operator=(MString&& other) noexcept {
    if (this == &other) return *this;
    Detach();
    data_ = other.data_;
    length_ = other.length_;
    flags_ = static_cast<unsigned char>((flags_ & ~1u) | (other.flags_ & 1u));
    other.data_ = const_cast<char*>(EmptyStaticString);
    other.length_ = 0;
    other.flags_ |= 1;
    return *this;
  }
  MString& operator=(char const* literal);
  // A writable text is copied, as by the constructor (it may not outlive the string).
  MString& operator=(char* text);

  // Shares other's text (no release of this string's old text).
  void Attach(MString const& other);
  // Releases the text; leaves the fields as they are. Inline: every destroyed string comes here,
  // most of them literals or moved from.
  void Detach() {
    if (IsStatic() || !data_) return;
    char* block = static_cast<char*>(data_);
    // GCC cannot always see the literal mark here and would warn about the header of the shared
    // empty text; the empty asm hides where the pointer came from.
    asm("" : "+r"(block));
    Header* const header = reinterpret_cast<Header*>(block - sizeof(Header));
    if (--header->count == 0) std::free(header);
  }
  // Releases the text and becomes the empty string.
  void Clear();
  // A copy with a heap block of its own, to hand to another thread: copies share a block through
  // a plain count. The source's count is not touched, so a string other threads copy from too
  // (a table's) may be the source.
  MString GetOwnCopy() const {
    MString copy;
    if (IsStatic()) {
      copy.InitializeStaticString(static_cast<char const*>(data_));
      copy.length_ = length_;
    }
    copy.PrepareToModifyAndResize(length_ + 1);
    if (!IsStatic()) {
      MChar const* const from = static_cast<MChar const*>(data_);
      MChar* const to = copy.GetUnicodeBuffer();
      for (int i = 0; i < length_; ++i) to[i] = from[i];
    }
    copy.SetLength(length_);
    return copy;
  }

  // Gives the string a heap block of its own with room for n code units including the terminator,
  // keeping min(n - 1, length) units of the text. Editing code calls it with the final size, then
  // writes the units and calls SetLength.
  void PrepareToModifyAndResize(int n);
  // Literal mode on the text; does not release the old text.
  void InitializeStaticString(char const* literal);
  // Literal mode on a text whose length the caller knows (its zero byte at literal[length]): the
  // tokenizer hands out a kept name for every attribute it reads, and measuring it again was a
  // tenth of that.
  static MString Literal(char const* literal, int length) {
    M_ASSERT(literal != nullptr && length >= 0 && literal[length] == 0, "a literal ends at its length");
    MString text;
    text.data_ = const_cast<char*>(literal);
    text.length_ = length;
    return text;
  }
  // Heap copies (reference count 1); do not release the old text.
  void Initialize(char* text);
  void Initialize(unsigned short const* text);
  void Initialize(MChar* text);

  // One-character heap string; the zero unit gives the empty string.
  static MString ConvertChar(MChar c);
  // vsnprintf into 8192 bytes; at most 8190 characters are kept.
  static MString Printf(char const* format, ...) __attribute__((format(printf, 1, 2)));
  // A formatter built on the pattern; its arguments fill "{0}", "{1}", ...
  static MStringFormatter Format(MString const& pattern);

  int GetLength() const { return length_; }
  bool IsEmpty() const { return length_ == 0; }
  // True in literal mode.
  bool IsStatic() const { return (flags_ & 1) != 0; }
  // The literal's bytes in literal mode, else null.
  char const* GetStaticText() const { return IsStatic() ? static_cast<char const*>(data_) : nullptr; }
  // The code units (zero-terminated) in heap mode, else null.
  MChar const* GetUnicodeText() const { return IsStatic() ? nullptr : static_cast<MChar const*>(data_); }
  // Writable code units after PrepareToModifyAndResize; the caller then calls SetLength.
  MChar* GetUnicodeBuffer();
  // Sets the length of a heap string and writes the terminator after it; the block must be this
  // string's own and large enough (PrepareToModifyAndResize of at least length + 1).
  void SetLength(int length);
  // The code unit at index (0 <= index <= length; the index of the length gives the terminator).
  MChar operator[](int index) const {
    M_ASSERT(index >= 0 && index <= length_, "string index out of range");
    return IsStatic() ? MChar(static_cast<char const*>(data_)[index]) : static_cast<MChar const*>(data_)[index];
  }
  // Reference count of the heap block; 0 in literal mode.
  int GetReferenceCount() const;
  // Block size in bytes; 0 in literal mode.
  int GetCapacity() const;

  // Appending and editing (each makes the text the string's own first).
  MString& operator<<(MString const& other);
  MString& operator<<(char const* text);
  MString& operator<<(MCRLFENUM);
  void AddCharacters(MChar c, int count);
  void AddCharacterBuffer(char const* bytes, int count);
  void AddCharacterBuffer(MChar const* units, int count);
  // Inserts at index; an index past the end appends, a negative one counts as 0.
  void Insert(int index, MChar c);
  void Insert(int index, MString const& text);
  // Removes count characters at index (clipped); a negative index or an empty range changes
  // nothing.
  void Delete(int index, int count);
  // Every unit of code 32 or less becomes a space.
  void WhiteSpaceToSpace();
  // Replaces every occurrence of pattern (ignoring the case of A-Z) by replacement, resuming after
  // each inserted text; returns the number of replacements. An empty pattern is never found.
  int ReplaceAll(MString const& pattern, MString const& replacement);
  int ReplaceAll(MChar pattern, MString const& replacement);
  // Replaces patterns[i] by replacements[i] for every i, in passes that repeat while a pass replaced
  // something; returns the total. Pairs that feed themselves would never settle, so the passes are
  // bounded and such input stops with what has been replaced so far.
  int ReplaceAll(MStringList& patterns, MStringList& replacements);

  // Queries.
  // start..start+count-1, clipped; the whole string shares this string's text.
  MString GetSubString(int start, int count) const;
  // First index at or after start of the exact code unit, or -1.
  int Search(MChar c, int start) const;
  // Last index at or before start (past the end counts as the last character), or -1.
  int SearchFromEnd(MChar c, int start) const;
  // First index at or after start of the pattern ignoring the case of A-Z only, or -1.
  int Search(MString pattern, int start) const;
  // Hash that ignores the case of A-Z; literal and heap forms of a text hash alike.
  int GetHashCode() const;
  // Four-character code: up to four characters, each as its signed low byte, character k at bits
  // 8k (sign bits spread upwards).
  int FourCC() const;

  // Trimming and splitting with a classifier from CutOffClassificators.
  template <class C>
  void CutOffFromBeginningT(C& classifier);
  template <class C>
  void CutOffFromEndT(C& classifier);
  template <class C>
  void CutOffInsideT(C& classifier);
  // Appends every maximal run of characters outside the class to list (not emptied first).
  template <class C>
  void SplitT(C& classifier, MStringList& list) const;

  // Leading and trailing white space.
  void CutOff();
  void CutOffInside();
  void CutOffInsideNewLines();
  void Split(MChar separator, MStringList& list) const;

  // Conversions. A true `terminator` adds a zero byte or unit, counted in the buffer's size.
  // ASCII: literal mode gives a view on the literal's bytes; heap mode CreateASCII.
  MCHARBuffer GetASCII(bool terminator) const;
  // One byte per unit: the unit without diacritics, cut to its low 8 bits.
  MCHARBuffer CreateASCII(bool terminator) const;
  // Heap copy of the bytes up to the first zero byte or the buffer's size (bytes read with sign).
  void SetASCII(MCHARBuffer const& buffer);
  // UTF-16: heap mode gives a view on the string's own units (valid while the string lives
  // unmodified); literal mode CreateUTF16.
  MWCHARBuffer GetUTF16(bool terminator) const;
  MWCHARBuffer CreateUTF16(bool terminator) const;
  // Heap copy of the units up to the first zero unit or size / 2.
  void SetUTF16(MWCHARBuffer const& buffer);
  // UTF-8: literal mode gives a view on the literal's bytes; heap mode the UTF-8 encoding of
  // MUTF8Forms (the codec's too).
  MCHARBuffer GetUTF8(bool terminator) const;
  void SetUTF8(MCHARBuffer const& buffer);
  void SetUTF8(char const* text);
  // Writes a record to the stream: a 16-bit little-endian byte count n, then the first n bytes
  // of the UTF-8 form (n clipped to 65535). The one member defined in io/ (io/MStringIO.cpp):
  // it is a stream operation, and streams sit above core/.
  void Save(MStream& stream) const;

private:
  struct Header {
    int capacity;
    int count;
  };
  Header* GetHeader() const { return reinterpret_cast<Header*>(static_cast<char*>(data_) - sizeof(Header)); }
  MChar* Units() const { return static_cast<MChar*>(data_); }
  // Sets up a new heap block of GetSize(n) bytes with count 1 and copies `count` units of src.
  template <class Unit>
  void NewBlock(int n, Unit const* src, int count);
  // Makes room to append `extra` units and returns the first unit to write.
  MChar* AppendSpace(int extra);
  void AppendUnits(MChar const* units, int count);
  void AppendBytes(char const* bytes, int count);

  void* data_ = nullptr;
  int length_ = 0;
  unsigned char flags_ = 0;  // bit 0: literal; other bits are left alone
};

// List of strings held by value (in place).
class MStringList {
public:
  MStringList() = default;
  MStringList(MStringList const&) = default;
  MStringList& operator=(MStringList const&) = default;
  ~MStringList() { list.Clear(false, true); }

  int GetCount() const { return list.GetCount(); }
  MString& operator[](int index) { return list[index]; }
  MString const& operator[](int index) const { return list[index]; }
  void Add(MString const& s) { list.Add(s); }
  void Clear() { list.Clear(false, true); }

  // The items joined with the separator between each two; an empty list gives the empty string.
  MString GetString(MString const& separator) const;

  MList<MString, MItemType::InPlace> list;
};

// Collects single characters and appends them to a target string 255 at a time. The owner calls
// Flush before it reads the target.
class MStringBuilder {
public:
  explicit MStringBuilder(MString& target) : target_(&target) {}
  MStringBuilder(MStringBuilder const&) = delete;
  MStringBuilder& operator=(MStringBuilder const&) = delete;

  void Add(MChar c) {
    buffer_[count_++] = c;
    if (count_ == 255) Flush();
  }
  void Add(MString const& s);
  // Appends what is collected (up to a zero unit collected earlier) and empties the buffer.
  void Flush();

private:
  MString* target_;
  MChar buffer_[256];
  int count_ = 0;
};

// ---- templates ----

template <class C>
void MString::CutOffFromBeginningT(C& classifier) {
  PrepareToModifyAndResize(length_ + 1);
  MChar const* u = Units();
  int n = 0;
  while (n < length_ && classifier.Belongs(u[n])) ++n;
  Delete(0, n);
}

template <class C>
void MString::CutOffFromEndT(C& classifier) {
  PrepareToModifyAndResize(length_ + 1);
  MChar const* u = Units();
  int end = length_;
  while (end > 0 && classifier.Belongs(u[end - 1])) --end;
  if (end != length_) SetLength(end);
}

template <class C>
void MString::CutOffInsideT(C& classifier) {
  PrepareToModifyAndResize(length_ + 1);
  MChar* u = Units();
  int w = 0;
  for (int r = 0; r < length_; ++r) {
    if (!classifier.Belongs(u[r])) u[w++] = u[r];
  }
  SetLength(w);
}

template <class C>
void MString::SplitT(C& classifier, MStringList& list) const {
  int i = 0;
  while (i < length_) {
    while (i < length_ && classifier.Belongs((*this)[i])) ++i;
    if (i >= length_) break;
    int j = i;
    while (j < length_ && !classifier.Belongs((*this)[j])) ++j;
    list.Add(GetSubString(i, j - i));
    i = j + 1;
  }
}
