/*
 * Stores, edits, searches and converts text that is either a borrowed 8-bit literal or a
 * reference-counted heap block of 16-bit units. Edits follow one path: PrepareToModifyAndResize
 * gives the string a block of its own, the units are written, and the length is set with its
 * terminator. Code that only reads uses operator[] or branches on IsStatic, since the two forms
 * differ in unit size. Functions that build a new text from an old one finish it in a separate
 * string and move it in last.
 */
#include "core/MString.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/MMemory.h"
#include "core/MUTF8Forms.h"

// Set at compile time, so strings built by the static constructors of other files already find it.
char const* const MString::EmptyStaticString = "";

namespace {

// The block header is two ints and its capacity an int; 1 GiB is the largest power of two it holds.
constexpr int kMaxBlockSize = 1 << 30;

// Goes through the same MChar(char) conversion as operator[] on a literal, so a text keeps its
// code units when it moves from literal to heap form.
inline MChar Widen(char c) { return MChar(c); }
inline MChar Widen(MChar c) { return c; }
inline MChar Widen(unsigned short c) { return MChar(c); }

inline unsigned short LowerAZ(unsigned short u) {
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned short>(u + 32) : u;
}

// length + extra + 1 as a unit count for PrepareToModifyAndResize, refusing what cannot be held.
int GrownSize(int length, int extra) {
  // Added as long long because a length near the int limit would overflow before the test. GetSize
  // applies the tighter limit of a block afterwards.
  long long n = static_cast<long long>(length) + extra + 1;
  if (n > 0x7fffffffLL) MThrowOutOfMemory();
  return static_cast<int>(n);
}

// First index at or after start where `lowered` (already lowered, A-Z) matches ignoring A-Z case.
int SearchLowered(MString const& text, MString const& lowered, int start) {
  int length = text.GetLength(), n = lowered.GetLength();
  // With 5 units and a pattern of 2 the last start tried is 3; a pattern longer than the text
  // makes the bound zero or less and nothing is tried. An empty pattern would match at once, so
  // callers turn it away first.
  for (int p = start; p < length - n + 1; ++p) {
    int k = 0;
    while (k < n && LowerAZ(text[p + k].code) == lowered[k].code) ++k;
    if (k == n) return p;
  }
  return -1;
}

MString LoweredAZ(MString const& s) {
  MString lowered(s);
  // The copy still shares the block of s or points at its literal; without this step the loop
  // below would change the caller's text.
  lowered.PrepareToModifyAndResize(s.GetLength() + 1);
  MChar* u = lowered.GetUnicodeBuffer();
  for (int i = 0; i < s.GetLength(); ++i) u[i] = LowerAZ(u[i].code);
  return lowered;
}

}  // namespace

// ---- blocks ----

int MString::DataObjectType::GetSize(int n) {
  // The limit keeps 2n + 8 at or below kMaxBlockSize, so neither the sum nor the rounding
  // overflows an int.
  if (n < 0 || n > (kMaxBlockSize - 8) / 2) MThrowOutOfMemory();
  int x = 2 * n + 8;
  if (x < 3) return x;
  // Copies the highest set bit into all lower ones, then adds 1. For n = 6, x is 20, v goes from
  // 19 to 31 and the result is 32. Subtracting 1 first keeps exact powers: n = 4 gives 16, not 32.
  unsigned v = static_cast<unsigned>(x) - 1;
  v |= v >> 1;
  v |= v >> 2;
  v |= v >> 4;
  v |= v >> 8;
  v |= v >> 16;
  return static_cast<int>(v + 1);
}

// Leaves the old text alone, neither released nor uncounted, so src may point into it; the caller
// settles the old block. count must be below n to leave room for the terminator.
template <class Unit>
void MString::NewBlock(int n, Unit const* src, int count) {
  int size = DataObjectType::GetSize(n);
  Header* h = static_cast<Header*>(MAllocateOrThrow(static_cast<std::size_t>(size)));
  h->capacity = size;
  h->count = 1;
  MChar* u = reinterpret_cast<MChar*>(h + 1);
  for (int i = 0; i < count; ++i) u[i] = Widen(src[i]);
  u[count] = 0;
  data_ = u;
  length_ = count;
  flags_ &= static_cast<unsigned char>(~1u);
}

void MString::InitializeStaticString(char const* literal) {
  if (!literal) literal = EmptyStaticString;
  // Every empty string comes through here: no call to measure it.
  std::size_t n = *literal ? std::strlen(literal) : 0;
  if (n > 0x7fffffffu) MThrowOutOfMemory();
  data_ = const_cast<char*>(literal);
  length_ = static_cast<int>(n);
  // With this bit set Detach frees nothing. An old heap text must be released before coming here,
  // as its address is overwritten above.
  flags_ |= 1;
}

void MString::Initialize(char* text) {
  if (!text) {
    InitializeStaticString(EmptyStaticString);
    return;
  }
  std::size_t n = std::strlen(text);
  // n + 1 is passed on as an int, so n itself must stay below the int limit.
  if (n >= 0x7fffffffu) MThrowOutOfMemory();
  NewBlock(static_cast<int>(n) + 1, static_cast<char const*>(text), static_cast<int>(n));
}

MString::MString(std::string_view text) {
  if (text.empty()) {
    InitializeStaticString(EmptyStaticString);
    return;
  }
  if (text.size() >= 0x7fffffffu) MThrowOutOfMemory();
  int const n = static_cast<int>(text.size());
  NewBlock(n + 1, text.data(), n);
}

void MString::Initialize(unsigned short const* text) {
  if (!text) {
    InitializeStaticString(EmptyStaticString);
    return;
  }
  std::size_t n = 0;
  while (text[n]) ++n;
  if (n >= 0x7fffffffu) MThrowOutOfMemory();
  NewBlock(static_cast<int>(n) + 1, text, static_cast<int>(n));
}

// Reads the array as plain 16-bit codes, so MChar has to remain exactly one code unit in size.
void MString::Initialize(MChar* text) { Initialize(reinterpret_cast<unsigned short const*>(text)); }

void MString::Attach(MString const& other) {
  data_ = other.data_;
  length_ = other.length_;
  flags_ = static_cast<unsigned char>((flags_ & ~1u) | (other.flags_ & 1u));
  if (!IsStatic()) ++GetHeader()->count;
}

void MString::Clear() {
  Detach();
  InitializeStaticString(EmptyStaticString);
}

MString& MString::operator=(MString const& other) {
  if (this == &other) return *this;
  // The new reference is taken before the old one is dropped, so the count of a block both strings
  // share goes 2, 3, 2.
  if (!other.IsStatic()) ++other.GetHeader()->count;
  Detach();
  data_ = other.data_;
  length_ = other.length_;
  flags_ = static_cast<unsigned char>((flags_ & ~1u) | (other.flags_ & 1u));
  return *this;
}

MString& MString::operator=(char const* literal) {
  Detach();
  InitializeStaticString(literal);
  return *this;
}

MString& MString::operator=(char* text) {
  // Copying comes first: if the allocation throws, this string still has its old text.
  MString copy(text);
  return *this = static_cast<MString&&>(copy);
}

// A literal or shared text moves to a new block; a block with one owner is grown in place and
// never shrunk. Only the new block gets a shortened length_ and a terminator, so a caller that
// cuts the text must still set the length itself.
void MString::PrepareToModifyAndResize(int n) {
  M_ASSERT(n >= 1, "a string needs room for its terminator");
  int keep = n - 1 < length_ ? n - 1 : length_;
  if (IsStatic()) {
    NewBlock(n, static_cast<char const*>(data_), keep);
    return;
  }
  Header* h = GetHeader();
  if (h->count >= 2) {
    // h still points at the old block after this call has replaced data_. Its count drops only
    // once the copy exists, so a throw leaves both owners intact.
    NewBlock(n, Units(), keep);
    --h->count;
    return;
  }
  int size = DataObjectType::GetSize(n);
  // Sizes are powers of two, so appending single characters seldom reallocates: 12 units fill 32
  // bytes, the 13th asks for 64, and that lasts up to 28. The block may move here, which makes
  // earlier unit pointers stale.
  if (h->capacity < size) {
    h = static_cast<Header*>(MReallocateOrThrow(h, static_cast<std::size_t>(size)));
    h->capacity = size;
    data_ = h + 1;
  }
}

MChar* MString::GetUnicodeBuffer() {
  M_ASSERT(!IsStatic(), "the string has no heap block yet");
  return Units();
}

void MString::SetLength(int length) {
  // The 10 is the 8-byte header plus the 2-byte terminator: a 32-byte block takes a length of up
  // to 11.
  M_ASSERT(!IsStatic() && length >= 0 && 2 * static_cast<long long>(length) + 10 <= GetHeader()->capacity,
           "length beyond the string's block");
  Units()[length] = 0;
  length_ = length;
}

int MString::GetReferenceCount() const { return IsStatic() ? 0 : GetHeader()->count; }

int MString::GetCapacity() const { return IsStatic() ? 0 : GetHeader()->capacity; }

MString MString::ConvertChar(MChar c) {
  MString s;
  if (c.code != 0) s.AddCharacters(c, 1);
  return s;
}

MString MString::Printf(char const* format, ...) {
  char buffer[8192];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, 8191, format, args);
  va_end(args);
  buffer[8191] = 0;
  MString s;
  // s is still the empty literal, so there is no old text to release first.
  s.Initialize(buffer);
  return s;
}

// ---- appending and editing ----

MChar* MString::AppendSpace(int extra) {
  // Returns the place of the old terminator and leaves length_ as it was; the caller fills the
  // units and then calls SetLength. Length 3 with 2 extra asks for 6 units and returns unit 3.
  PrepareToModifyAndResize(GrownSize(length_, extra));
  return Units() + length_;
}

void MString::AppendUnits(MChar const* units, int count) {
  if (count < 0) count = 0;
  // The units may lie in this string's own block, which growing would move: keep it alive.
  MString keep;
  // The extra reference makes the count at least 2, so AppendSpace copies into a new block instead
  // of reallocating, and units stays readable until keep is destroyed.
  if (!IsStatic() && units >= Units() && units < Units() + length_ + 1) keep = *this;
  MChar* w = AppendSpace(count);
  std::memcpy(static_cast<void*>(w), units, sizeof(MChar) * static_cast<std::size_t>(count));
  SetLength(length_ + count);
}

// bytes may be null when count is 0, which is how a null text appends nothing. Even then a literal
// string moves to the heap.
void MString::AppendBytes(char const* bytes, int count) {
  if (count < 0) count = 0;
  MChar* w = AppendSpace(count);
  for (int i = 0; i < count; ++i) w[i] = MChar(bytes[i]);
  SetLength(length_ + count);
}

MString& MString::operator<<(MString const& other) {
  MString keep(other);  // other may share this string's block
  if (keep.IsStatic())
    AppendBytes(static_cast<char const*>(keep.data_), keep.length_);
  else
    AppendUnits(keep.Units(), keep.length_);
  return *this;
}

MString& MString::operator<<(char const* text) {
  std::size_t n = text ? std::strlen(text) : 0;
  if (n > 0x7fffffffu) MThrowOutOfMemory();
  AppendBytes(text, static_cast<int>(n));
  return *this;
}

MString& MString::operator<<(MCRLFENUM) {
  AddCharacters(MChar(10), 1);
  return *this;
}

void MString::AddCharacters(MChar c, int count) {
  if (count < 0) count = 0;
  MChar* w = AppendSpace(count);
  for (int i = 0; i < count; ++i) w[i] = c;
  SetLength(length_ + count);
}

void MString::AddCharacterBuffer(char const* bytes, int count) { AppendBytes(bytes, count); }

void MString::AddCharacterBuffer(MChar const* units, int count) { AppendUnits(units, count); }

void MString::Insert(int index, MChar c) {
  if (index < 0) index = 0;
  if (index > length_) index = length_;
  PrepareToModifyAndResize(GrownSize(length_, 1));
  MChar* u = Units();
  // The + 1 moves the terminator along, so no SetLength is needed: inserting at 1 in "abc" moves
  // b, c and the zero unit.
  std::memmove(static_cast<void*>(u + index + 1), u + index,
               sizeof(MChar) * static_cast<std::size_t>(length_ - index + 1));
  u[index] = c;
  ++length_;
}

void MString::Insert(int index, MString const& text) {
  // text may be this very string; the copy keeps its units and length as they were while the block
  // below changes.
  MString keep(text);
  if (index < 0) index = 0;
  if (index > length_) index = length_;
  int n = keep.length_;
  PrepareToModifyAndResize(GrownSize(length_, n));
  MChar* u = Units();
  std::memmove(static_cast<void*>(u + index + n), u + index,
               sizeof(MChar) * static_cast<std::size_t>(length_ - index + 1));
  for (int i = 0; i < n; ++i) u[index + i] = keep[i];
  length_ += n;
}

void MString::Delete(int index, int count) {
  if (index < 0 || index > length_) return;
  // Compared with what is left rather than through index + count, which could overflow for a huge
  // count meaning "to the end".
  if (count > length_ - index) count = length_ - index;
  // Returns before the block is touched, so an empty deletion leaves a literal or shared text as
  // it is.
  if (count <= 0) return;
  PrepareToModifyAndResize(length_ + 1);
  MChar* u = Units();
  std::memmove(static_cast<void*>(u + index), u + index + count,
               sizeof(MChar) * static_cast<std::size_t>(length_ - index - count + 1));
  length_ -= count;
}

void MString::WhiteSpaceToSpace() {
  PrepareToModifyAndResize(length_ + 1);
  MChar* u = Units();
  for (int i = 0; i < length_; ++i) {
    if (u[i].code <= 32) u[i] = MChar(32);
  }
}

int MString::ReplaceAll(MString const& pattern, MString const& replacement) {
  if (pattern.IsEmpty()) return 0;
  MString lowered = LoweredAZ(pattern);
  // Replacing in place and resuming after the inserted text searches the same characters as
  // scanning the original once, so the result is built in one pass.
  int p = SearchLowered(*this, lowered, 0);
  // Nothing has been assigned yet, so a text without the pattern keeps its literal or shared
  // block.
  if (p < 0) return 0;
  MString source(*this), repl(replacement), result;
  int count = 0, from = 0, n = pattern.GetLength();
  while (p >= 0) {
    // Adds the stretch before the match, then the replacement. Replacing "x" by "--" in "aXbx"
    // adds "a", "--", "b", "--" and, after the loop, an empty rest, giving "a--b--" and a count of
    // 2.
    result << source.GetSubString(from, p - from) << repl;
    ++count;
    from = p + n;
    p = SearchLowered(source, lowered, from);
  }
  result << source.GetSubString(from, source.GetLength() - from);
  *this = static_cast<MString&&>(result);
  return count;
}

// Works like the overload above but compares exact code units, so 'x' leaves 'X' in place.
int MString::ReplaceAll(MChar pattern, MString const& replacement) {
  int p = Search(pattern, 0);
  if (p < 0) return 0;
  MString source(*this), repl(replacement), result;
  int count = 0, from = 0;
  while (p >= 0) {
    result << source.GetSubString(from, p - from) << repl;
    ++count;
    from = p + 1;
    p = source.Search(pattern, from);
  }
  result << source.GetSubString(from, source.GetLength() - from);
  *this = static_cast<MString&&>(result);
  return count;
}

int MString::ReplaceAll(MStringList& patterns, MStringList& replacements) {
  int pairs = patterns.GetCount() < replacements.GetCount() ? patterns.GetCount() : replacements.GetCount();
  // Pairs whose replacements bring a pattern back would pass for ever (or double the text each
  // pass); real substitutions settle in a few passes, so stop at a pass count or a growth limit.
  constexpr int kMaxPasses = 32;
  // Checked only between passes, so one pass may go beyond it. The 1024 gives short texts room to
  // grow: an empty one may reach 65536 units.
  long long growthLimit = 64LL * (static_cast<long long>(length_) + 1024);
  int total = 0;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    int replaced = 0;
    // Later pairs see what earlier ones inserted: with a to b and b to c, "a" becomes "c" in the
    // first pass with 2 replacements, and the second pass finds nothing and ends the loop.
    for (int i = 0; i < pairs; ++i) replaced += ReplaceAll(patterns[i], replacements[i]);
    total += replaced;
    if (replaced == 0 || length_ > growthLimit) break;
  }
  return total;
}

// ---- queries ----

MString MString::GetSubString(int start, int count) const {
  if (start < 0 || start > length_) return MString();
  if (count > length_ - start) count = length_ - start;
  if (count <= 0) return MString();
  if (start == 0 && count == length_) return *this;
  MString s;
  // Even a part of a literal is copied to the heap, because literal mode needs a zero byte right
  // after the last character and a part from the middle has none.
  if (IsStatic())
    s.NewBlock(count + 1, static_cast<char const*>(data_) + start, count);
  else
    s.NewBlock(count + 1, Units() + start, count);
  return s;
}

int MString::Search(MChar c, int start) const {
  if (start < 0) start = 0;
  if (!IsStatic()) {
    MChar const* units = Units();
    for (int i = start; i < length_; ++i) {
      if (units[i].code == c.code) return i;
    }
    return -1;
  }
  // Literal bytes widen with their sign, so byte 0xE9 is found as U+FFE9 and not as U+00E9.
  for (int i = start; i < length_; ++i) {
    if ((*this)[i].code == c.code) return i;
  }
  return -1;
}

int MString::SearchFromEnd(MChar c, int start) const {
  if (start < 0) return -1;
  // An empty string gets -1 here, so the loop does not run.
  if (start >= length_) start = length_ - 1;
  for (int i = start; i >= 0; --i) {
    if ((*this)[i].code == c.code) return i;
  }
  return -1;
}

int MString::Search(MString pattern, int start) const {
  if (start < 0) start = 0;
  if (start > length_ || pattern.IsEmpty()) return -1;
  return SearchLowered(*this, LoweredAZ(pattern), start);
}

int MString::GetHashCode() const {
  auto b = [this](int i) -> unsigned {
    unsigned short u = LowerAZ((*this)[i].code);
    // Only the low byte counts, extended with its sign, so units that differ just in the high byte
    // hash alike.
    return static_cast<unsigned>(static_cast<int>(static_cast<signed char>(u & 0xFF)));
  };
  unsigned h = 0;
  if (length_ <= 15) {
    // For "ab" this is 97 ^ (98 << 1) = 165.
    for (int i = 0; i < length_; ++i) h ^= b(i) << i;
  } else {
    // Longer texts are sampled at index 0 and, from length 20 on, index 4. Those that agree there
    // share a hash, so equality has to be settled by comparing.
    int end = length_ / 4 < 8 ? length_ / 4 : 8;
    for (int i = 0; i < end; i += 4) h ^= b(i) << i;
  }
  return static_cast<int>(h);
}

int MString::FourCC() const {
  unsigned result = 0;
  for (int k = 0; k < 4 && k < length_; ++k) {
    int byte = static_cast<signed char>((*this)[k].code & 0xFF);
    // "abcd" gives 0x64636261. A byte of 0x80 or more sets all bits above it too: 0xE9 in first
    // place gives 0xFFFFFFE9 whatever follows.
    result |= static_cast<unsigned>(byte) << (8 * k);
  }
  return static_cast<int>(result);
}

// ---- trimming and splitting ----

void MString::CutOff() {
  // A named object, because the templates take the classifier by non-const reference. Both trims
  // prepare the block first, so a literal ends up on the heap even if nothing is cut.
  CutOffClassificators::Whitespace w;
  CutOffFromBeginningT(w);
  CutOffFromEndT(w);
}

// Removes white space everywhere, ends included: " a b " becomes "ab".
void MString::CutOffInside() {
  CutOffClassificators::Whitespace w;
  CutOffInsideT(w);
}

// Removes line feeds at any position; carriage returns stay.
void MString::CutOffInsideNewLines() {
  CutOffClassificators::Newline n;
  CutOffInsideT(n);
}

// Empty fields are dropped: "a;;b" split at ';' adds just "a" and "b".
void MString::Split(MChar separator, MStringList& list) const {
  CutOffClassificators::SpecificCharacter c{separator};
  SplitT(c, list);
}

// ---- conversions ----

MCHARBuffer MString::GetASCII(bool terminator) const {
  if (!IsStatic()) return CreateASCII(terminator);
  MCHARBuffer view;
  // The size may include one byte past the text because a literal has its zero byte there.
  view.Attach(data_, length_ + (terminator ? 1 : 0));
  return view;
}

MCHARBuffer MString::CreateASCII(bool terminator) const {
  MCHARBuffer buffer;
  int n = length_ + (terminator ? 1 : 0);
  buffer.Allocate(n);
  char* w = buffer.GetWritablePointer();
  for (int i = 0; i < length_; ++i) w[i] = static_cast<char>((*this)[i].GetWithoutDiacritics().code & 0xFF);
  if (terminator) w[length_] = 0;
  return buffer;
}

void MString::SetASCII(MCHARBuffer const& buffer) {
  char const* bytes = buffer.GetPointer();
  int size = buffer.GetSize(), n = 0;
  while (n < size && bytes[n]) ++n;
  // Built apart and moved in last, since buffer may be a view on this string's own text.
  MString s;
  s.NewBlock(GrownSize(n, 0), bytes, n);
  *this = static_cast<MString&&>(s);
}

MWCHARBuffer MString::GetUTF16(bool terminator) const {
  if (IsStatic()) return CreateUTF16(terminator);
  MWCHARBuffer view;
  // The size is in bytes. A heap text has fewer than 2^29 units, so doubling cannot overflow.
  view.Attach(data_, 2 * (length_ + (terminator ? 1 : 0)));
  return view;
}

MWCHARBuffer MString::CreateUTF16(bool terminator) const {
  MWCHARBuffer buffer;
  int units = length_ + (terminator ? 1 : 0);
  buffer.Allocate(2 * units);
  unsigned char* w = reinterpret_cast<unsigned char*>(buffer.GetWritableBytes());
  for (int i = 0; i < units; ++i) {
    unsigned short u = i < length_ ? (*this)[i].code : 0;
    // Low byte first on every machine, whereas the view from GetUTF16 shows the units in the
    // machine's own order.
    w[2 * i] = static_cast<unsigned char>(u & 0xFF);
    w[2 * i + 1] = static_cast<unsigned char>(u >> 8);
  }
  return buffer;
}

void MString::SetUTF16(MWCHARBuffer const& buffer) {
  unsigned char const* bytes = reinterpret_cast<unsigned char const*>(buffer.GetBytes());
  // An odd last byte is ignored: 7 bytes hold 3 units.
  int available = buffer.GetSize() / 2, n = 0;
  while (n < available && (bytes[2 * n] | bytes[2 * n + 1]) != 0) ++n;
  MString s;
  // A count of 0 only reserves the block and never reads the null source; SetLength below makes
  // the units part of the text.
  s.NewBlock(GrownSize(n, 0), static_cast<char const*>(nullptr), 0);
  MChar* u = s.Units();
  for (int i = 0; i < n; ++i) u[i] = MChar(static_cast<unsigned short>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
  s.SetLength(n);
  *this = static_cast<MString&&>(s);
}

// ---- MStringList, MStringBuilder ----

MString MStringList::GetString(MString const& separator) const {
  MString result;
  if (list.GetCount() == 0) return result;
  MStringBuilder builder(result);
  for (int i = 0; i < list.GetCount(); ++i) {
    if (i > 0) builder.Add(separator);
    builder.Add(list[i]);
  }
  // The builder has no destructor that flushes, so without this call up to 254 collected
  // characters would be missing.
  builder.Flush();
  return result;
}

void MStringBuilder::Add(MString const& s) {
  for (int i = 0; i < s.GetLength(); ++i) Add(s[i]);
}

void MStringBuilder::Flush() {
  // The zero unit ends the scan below. Add flushes at 255, so this index stays within the 256
  // units.
  buffer_[count_] = 0;
  int n = 0;
  while (buffer_[n].code != 0) ++n;
  count_ = 0;
  target_->AddCharacterBuffer(buffer_, n);
}

MCHARBuffer MString::GetUTF8(bool terminator) const {
  // For a literal GetASCII returns the bytes themselves, so no diacritics are stripped on this
  // path.
  if (IsStatic()) return GetASCII(terminator);
  return MUTF8Forms::Encode(*this, terminator);
}

void MString::SetUTF8(MCHARBuffer const& buffer) { *this = MUTF8Forms::Decode(buffer); }

void MString::SetUTF8(char const* text) {
  MCHARBuffer view;
  std::size_t n = text ? std::strlen(text) : 0;
  // An overlong text is cut here rather than refused with an exception. A null or empty text
  // leaves the view unattached, and an empty buffer is decoded.
  if (n > 0x7fffffffu) n = 0x7fffffff;
  if (n > 0) view.Attach(const_cast<char*>(text), static_cast<int>(n));
  SetUTF8(view);
}
