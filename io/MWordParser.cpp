#include "io/MWordParser.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/MError.h"
#include "core/MThreadKept.h"
#include "io/MStream.h"
#include "io/MStreamTextReader.h"

namespace {

// The units every empty line points at: the terminating zero alone.
MChar const EmptyUnits[1] = {};

unsigned short LowerAZ(unsigned short c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned short>(c + 32) : c; }

// True when the sequence stands at units[0..], inside one word (every unit above 32), comparing
// A-Z without case; units[0] is known to match. count: the units there are from units[0] on.
bool SequenceAt(MChar const* units, int count, MString const& sequence) {
  int const n = sequence.GetLength();
  if (n > count) return false;
  for (int k = 1; k < n; ++k) {
    unsigned short const c = units[k].code;
    if (c <= 32 || LowerAZ(c) != LowerAZ(sequence[k].code)) return false;
  }
  return true;
}

void Append(MString& text, MChar const* units, int count) {
  if (count > 0) text.AddCharacterBuffer(units, count);
}

// A new text of the units: one block of the final size, without the checks of appending.
MString Copied(MChar const* units, int count) {
  MString text;
  if (count <= 0) return text;
  text.PrepareToModifyAndResize(count + 1);
  std::memcpy(static_cast<void*>(text.GetUnicodeBuffer()), units, sizeof(MChar) * static_cast<std::size_t>(count));
  text.SetLength(count);
  return text;
}

// A hash of up to 32 units, four units to a step: a unit to a step was a tenth of loading a
// preset, whose numbers each pass through here.
unsigned HashOf(MChar const* units, int count) {
  constexpr std::uint64_t Mix = 0xFF51AFD7ED558CCDULL;
  std::uint64_t hash = 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(count);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    std::uint64_t x;
    std::memcpy(&x, units + i, sizeof x);
    hash = (hash ^ x) * Mix;
    hash ^= hash >> 29;
  }
  if (i < count) {
    // Unit by unit: a partial copy into a word waits for its bytes to be stored.
    std::uint64_t x = 0;
    for (int k = 0; i + k < count; ++k) x |= static_cast<std::uint64_t>(units[i + k].code) << (16 * k);
    hash = (hash ^ x) * Mix;
  }
  return static_cast<unsigned>(hash ^ (hash >> 32));
}

// The first index from i on below n whose unit is the delimiter or, with Blanks, of code 32 or
// less; n when there is none. Eight units at a time where SSE2 is there: the texts between tags
// and the values run to kilobytes in preset files.
template <bool Blanks>
int FindStop(MChar const* units, int i, int n, unsigned short delimiter) {
#if defined(__SSE2__)
  __m128i const wanted = _mm_set1_epi16(static_cast<short>(delimiter));
  __m128i const space = _mm_set1_epi16(32);
  __m128i const zero = _mm_setzero_si128();
  while (i + 8 <= n) {
    __m128i const x = _mm_loadu_si128(reinterpret_cast<__m128i const*>(units + i));
    __m128i stop = _mm_cmpeq_epi16(x, wanted);
    if (Blanks) stop = _mm_or_si128(stop, _mm_cmpeq_epi16(_mm_subs_epu16(x, space), zero));
    int const mask = _mm_movemask_epi8(stop);
    if (mask != 0) return i + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
    i += 8;
  }
#endif
  for (; i < n; ++i) {
    unsigned short const c = units[i].code;
    if (c == delimiter || (Blanks && c <= 32)) return i;
  }
  return n;
}

// The first index from i on below n whose unit is the double quote, n when there is none; amp is
// set when an "&" stands before it. One scan for both: a value is then decoded only when it holds
// a reference, without a second pass over it.
int FindQuote(MChar const* units, int i, int n, bool& amp) {
#if defined(__SSE2__)
  __m128i const quote = _mm_set1_epi16('"');
  __m128i const ampersand = _mm_set1_epi16('&');
  while (i + 8 <= n) {
    __m128i const x = _mm_loadu_si128(reinterpret_cast<__m128i const*>(units + i));
    unsigned const q = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(x, quote)));
    unsigned const a = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(x, ampersand)));
    if (q != 0) {
      unsigned const at = static_cast<unsigned>(__builtin_ctz(q));
      if ((a & ((1u << at) - 1)) != 0) amp = true;
      return i + static_cast<int>(at / 2);
    }
    if (a != 0) amp = true;
    i += 8;
  }
#endif
  for (; i < n; ++i) {
    unsigned short const c = units[i].code;
    if (c == '"') return i;
    if (c == '&') amp = true;
  }
  return n;
}

// True when the bytes and the units are the same codes.
bool SameBytes(char const* bytes, MChar const* units, int count) {
  for (int k = 0; k < count; ++k)
    if (static_cast<unsigned char>(bytes[k]) != units[k].code) return false;
  return true;
}

// Names of plain ASCII characters, kept in literal form for the life of the process. A literal
// text has no reference count, so one copy serves every document on every thread, and names (a
// preset's hundred attribute names, an index's few dozen) cost no allocation and no release. The
// number kept is bounded: past it, new names are copied per document. Names are only added, so
// they are looked up without the lock, which guards adding.
class NamePool {
public:
  static constexpr int MostNames = 8192;
  static constexpr int MostLength = 32;

  // The kept zero-terminated bytes equal to the units, which are all below 0x80; null when the
  // name is not kept and the pool is full.
  static char const* Intern(MChar const* units, int count, unsigned hash) {
    static NamePool* const pool = new NamePool;  // never freed: its texts must outlive every string
    if (char const* const found = pool->Find(units, count, hash)) return found;
    // A full pool is not locked again: each new name would wait for the lock only to be told no.
    if (pool->full_.load(std::memory_order_relaxed)) return nullptr;
    std::lock_guard<std::mutex> const hold(pool->lock_);
    return pool->Add(units, count, hash);
  }

private:
  static constexpr unsigned Slots = 2 * MostNames;

  // The slot's text when it holds the name; null when it holds another.
  char const* TextIn(std::uint64_t slot, MChar const* units, int count, unsigned hash) const {
    if (static_cast<unsigned>(slot >> 32) != hash) return nullptr;
    char const* const text = arena_.get() + (static_cast<std::uint32_t>(slot) - 1);
    return SameBytes(text, units, count) && text[count] == 0 ? text : nullptr;
  }

  char const* Find(MChar const* units, int count, unsigned hash) const {
    for (unsigned i = hash & (Slots - 1);; i = (i + 1) & (Slots - 1)) {
      std::uint64_t const slot = slots_[i].load(std::memory_order_acquire);
      if (slot == 0) return nullptr;
      if (char const* const text = TextIn(slot, units, count, hash)) return text;
    }
  }

  // Under the lock: the name's text, added to the first empty slot of its probe when absent.
  char const* Add(MChar const* units, int count, unsigned hash) {
    for (unsigned i = hash & (Slots - 1);; i = (i + 1) & (Slots - 1)) {
      std::uint64_t const slot = slots_[i].load(std::memory_order_relaxed);
      if (slot != 0) {
        if (char const* const text = TextIn(slot, units, count, hash)) return text;
        continue;
      }
      if (names_ == MostNames) {
        full_.store(true, std::memory_order_relaxed);
        return nullptr;
      }
      char* const text = arena_.get() + used_;
      for (int k = 0; k < count; ++k) text[k] = static_cast<char>(units[k].code);
      text[count] = 0;
      // The slot holds the hash and the text's offset plus one, so that no slot in use is 0; it
      // is published after the text is written.
      slots_[i].store(static_cast<std::uint64_t>(hash) << 32 | static_cast<std::uint32_t>(used_ + 1),
                      std::memory_order_release);
      used_ += count + 1;
      ++names_;
      return text;
    }
  }

  std::mutex lock_;
  std::atomic<bool> full_{false};
  std::unique_ptr<std::atomic<std::uint64_t>[]> slots_{new std::atomic<std::uint64_t>[Slots]()};
  std::unique_ptr<char[]> arena_{new char[MostNames * (MostLength + 1)]};
  int used_ = 0;
  int names_ = 0;
};

}  // namespace

// A thread's view of the name pool: the names it has met, found without taking the pool's lock.
struct MWordParser::NameCache {
  static constexpr unsigned Slots = 1024;
  struct Slot {
    char const* text = nullptr;
    unsigned hash = 0;
    int length = 0;
  };
  Slot slots[Slots];

  // The kept literal of the name, or null when it cannot be kept (a unit of 0x80 or above, or the
  // pool is full).
  char const* Find(MChar const* units, int count, unsigned hash) {
    Slot& slot = slots[(hash ^ (hash >> 16)) & (Slots - 1)];
    if (slot.text && slot.hash == hash && slot.length == count && SameBytes(slot.text, units, count))
      return slot.text;
    for (int k = 0; k < count; ++k)
      if (units[k].code >= 0x80) return nullptr;
    char const* const text = NamePool::Intern(units, count, hash);
    if (text) slot = Slot{text, hash, count};
    return text;
  }
};

// The shared words of one parser.
struct MWordParser::WordTable {
  static constexpr unsigned Slots = 512;
  struct Slot {
    MString text;
    unsigned hash = 0;
    int hits = 0;
  };
  Slot slots[2 * Slots];
  // The slots given a text, so that emptying visits only those.
  unsigned short filled[2 * Slots];
  int filledCount = 0;

  void Empty() {
    for (int i = 0; i < filledCount; ++i) {
      Slot& slot = slots[filled[i]];
      slot.text.Clear();
      slot.hash = 0;
      slot.hits = 0;
    }
    filledCount = 0;
  }
};

// A word table and a line block kept per thread for the next parser: a preset of 2 KB is loaded
// on its own, and making and clearing a table of 1024 slots and growing a line block again cost
// more than parsing it. Both are given back empty, so no text is shared from one document to the
// next (nor with another thread, as the reference counts are not atomic).
struct MWordParser::Kept {
  // A longer line's block is not kept.
  static constexpr int MostLineBytes = 65536;

  WordTable* table = nullptr;
  MString line;
  // Shared by every parser of the thread, nested ones too: it holds no reference counts.
  NameCache* names = nullptr;

  ~Kept() {
    delete table;
    delete names;
  }
};

MWordParser::MWordParser(MString const& text) : buffer_(text) {
  SetMarkupClasses();
  TakeBuffer();
  limit_ = length_ + 1;
}

MWordParser::MWordParser(MStreamTextReader& reader) : reader_(&reader) {
  if (Kept* kept = MThreadKept<Kept>()) buffer_ = std::move(kept->line);
  SetMarkupClasses();
  TakeBuffer();
}

MWordParser::~MWordParser() {
  Kept* const kept = MThreadKept<Kept>();
  if (words_) {
    words_->Empty();
    if (kept && !kept->table)
      kept->table = words_;
    else
      delete words_;
  }
  // Only a reader's lines are read into the block, which nothing else shares.
  if (reader_ && kept && kept->line.IsStatic() && !buffer_.IsStatic() && buffer_.GetReferenceCount() == 1 &&
      buffer_.GetCapacity() <= Kept::MostLineBytes) {
    buffer_.SetLength(0);
    kept->line = std::move(buffer_);
  }
}

void MWordParser::SetMarkupClasses() {
  for (int i = 0; i < 256; ++i) classes_[i] = i <= 32 ? Separator : WordCharacter;
  for (char c : {'<', '>', '"', '/', '!', '='}) classes_[static_cast<unsigned char>(c)] = SpecialCharacter;
}

void MWordParser::TakeBuffer() {
  // The scans read code units directly; a literal text has bytes, so it gets units of its own.
  if (buffer_.IsStatic() && !buffer_.IsEmpty()) buffer_.PrepareToModifyAndResize(buffer_.GetLength() + 1);
  length_ = buffer_.GetLength();
  units_ = length_ > 0 ? buffer_.GetUnicodeText() : EmptyUnits;
}

bool MWordParser::EnsureBuffer() {
  if (position_ < limit_) return true;
  if (reader_ && !end_ && reader_->ReadLine(buffer_)) {
    TakeBuffer();
    position_ = 0;
    limit_ = length_ + 1;
    return true;
  }
  end_ = 1;
  return false;
}

bool MWordParser::SkipSeparators() {
  for (;;) {
    if (!EnsureBuffer()) return false;
    while (position_ < limit_ && ClassAt(position_) == Separator) ++position_;
    if (position_ < limit_) return true;
  }
}

bool MWordParser::SkipWhitespace() {
  for (;;) {
    if (!EnsureBuffer()) return false;
    while (position_ < length_ && units_[position_].code <= 32) ++position_;
    if (position_ < length_) return true;
    position_ = limit_;
  }
}

MChar MWordParser::ReadSpecChar() {
  if (!SkipSeparators()) return MChar();
  MChar const c = units_[position_];
  if (ClassOf(c.code) != SpecialCharacter) return MChar();
  ++position_;
  return c;
}

MChar MWordParser::ReadNonWhitespace() {
  if (!SkipWhitespace()) return MChar();
  return units_[position_++];
}

MString MWordParser::Read() {
  if (!SkipSeparators()) return MString();
  MChar const c = units_[position_];
  if (ClassOf(c.code) == SpecialCharacter) return MString::ConvertChar(c);
  int const start = position_;
  while (position_ < length_ && ClassOf(units_[position_].code) == WordCharacter) ++position_;
  MString word = SharedWord(units_ + start, position_ - start, false);
  if (ClassAt(position_) == Separator) ++position_;
  return word;
}

MString MWordParser::SharedWord(MChar const* units, int count, bool value) {
  // Names repeat whatever their length; of values only the short ones do (numbers, flags,
  // keywords), and the rest would only push names out. Each kind has a table of its own.
  constexpr unsigned Slots = WordTable::Slots;
  if (count <= 0 || count > (value ? 8 : 32)) return Copied(units, count);
  if (value) {
    // Where the short values seldom repeat (the numbers of a preset), looking them up costs more
    // than it saves: such values are copied, and one in 16 is still looked up so that values that
    // start to repeat are shared again.
    if (valueLookups_ >= 32 && 8 * valueHits_ < valueLookups_ && (++valuesCopied_ & 15) != 0)
      return Copied(units, count);
    if (valueLookups_ == 256) {
      valueLookups_ /= 2;
      valueHits_ /= 2;
    }
    ++valueLookups_;
  }
  unsigned const hash = HashOf(units, count);
  if (!value && count <= NamePool::MostLength) {
    if (!names_) {
      Kept* const kept = MThreadKept<Kept>();
      if (kept && !kept->names) kept->names = new NameCache;
      names_ = kept ? kept->names : nullptr;
    }
    if (names_) {
      if (char const* const literal = names_->Find(units, count, hash)) return MString::Literal(literal, count);
    }
  }
  if (!words_) {
    Kept* const kept = MThreadKept<Kept>();
    words_ = kept && kept->table ? std::exchange(kept->table, nullptr) : new WordTable;
  }
  unsigned const index = (value ? Slots : 0) + ((hash ^ (hash >> 15)) & (Slots - 1));
  WordTable::Slot& slot = words_->slots[index];
  if (slot.hash == hash && slot.text.GetLength() == count &&
      std::memcmp(slot.text.GetUnicodeText(), units, sizeof(MChar) * static_cast<std::size_t>(count)) == 0) {
    if (slot.hits < 2) ++slot.hits;
    valueHits_ += value ? 1 : 0;
    return slot.text;
  }
  MString word = Copied(units, count);
  // A text that was met again keeps its slot against one newcomer: unique values passing through
  // do not push out the names and values that repeat.
  if (slot.hits > 0) {
    --slot.hits;
    return word;
  }
  if (slot.text.IsEmpty()) words_->filled[words_->filledCount++] = static_cast<unsigned short>(index);
  slot.text = word;
  slot.hash = hash;
  return word;
}

MString MWordParser::CollectNormalised(MChar delimiter, bool& found) {
  MString result;
  bool space = false;
  bool any = false;
  unsigned short const d = delimiter.code;
  while (EnsureBuffer()) {
    MChar const* u = units_;
    int i = position_;
    int const n = length_;
    bool reserved = false;
    while (i < n) {
      unsigned short const c = u[i].code;
      if (c == d) {
        position_ = i + 1;
        found = true;
        if (space) {
          // A lone space is the common case between tags: the literal costs no allocation.
          if (!any) return MString(" ");
          result << " ";
        }
        return result;
      }
      if (c <= 32) {
        space = true;
        ++i;
        continue;
      }
      int const start = i;
      i = FindStop<true>(u, i, n, d);
      if (!reserved) {
        // Room for the rest of the line up to the delimiter at once: a value of many words grew
        // by one reallocation per word. Joining runs only shortens it.
        int const end = FindStop<false>(u, i, n, d);
        result.PrepareToModifyAndResize(result.GetLength() + (end - start) + 3);
        reserved = true;
      }
      if (space) result << " ";
      space = false;
      any = true;
      Append(result, u + start, i - start);
    }
    // The line end.
    space = true;
    position_ = limit_;
  }
  found = false;
  return result;
}

MString MWordParser::ReadToCharacterNoException(MChar delimiter) {
  bool found = false;
  return CollectNormalised(delimiter, found);
}

MString MWordParser::ReadToCharacter(MChar delimiter, char normalise) {
  if (normalise) {
    bool found = false;
    MString result = CollectNormalised(delimiter, found);
    if (!found) ThrowNoDelimiter();
    return result;
  }
  MString result;
  unsigned short const d = delimiter.code;
  for (;;) {
    if (!EnsureBuffer()) ThrowNoDelimiter();
    int const i = FindStop<false>(units_, position_, length_, d);
    if (i < length_) {
      if (result.IsEmpty()) {
        // Within one line (the common case): short values repeat like names do.
        result = SharedWord(units_ + position_, i - position_, true);
      } else {
        Append(result, units_ + position_, i - position_);
      }
      position_ = i + 1;
      return result;
    }
    if (position_ < length_) Append(result, units_ + position_, length_ - position_);
    position_ = limit_;
  }
}

bool MWordParser::ReadQuotedAttribute(MString& name, MString& value, bool& entities) {
  if (position_ >= length_) return false;
  int const start = position_;
  int i = start;
  while (i < length_ && ClassOf(units_[i].code) == WordCharacter) ++i;
  if (i == start || i + 1 >= length_ || units_[i].code != '=' || units_[i + 1].code != '"') return false;
  if (i - start == 1 && units_[start].code == '?') return false;
  int const open = i + 2;
  bool amp = false;
  int const close = FindQuote(units_, open, length_, amp);
  if (close == length_) return false;
  entities = amp;
  name = SharedWord(units_ + start, i - start, false);
  value = SharedWord(units_ + open, close - open, true);
  position_ = close + 1;
  return true;
}

MString MWordParser::ReadToSequence(MString const& sequence) {
  MString result;
  bool any = false;
  int const n = sequence.GetLength();
  unsigned short const head = n > 0 ? LowerAZ(sequence[0].code) : 0;
  for (;;) {
    if (!SkipWhitespace()) ThrowNoDelimiter();
    int const start = position_;
    // The word is searched as it is read, up to the first match: searching it whole first made a
    // line of back-to-back comments cost a scan of the rest of the line for each of them.
    int end = start;
    for (; end < length_ && units_[end].code > 32; ++end) {
      if (n == 0 || LowerAZ(units_[end].code) != head || !SequenceAt(units_ + end, length_ - end, sequence)) continue;
      if (end > start) {
        if (any) result << " ";
        Append(result, units_ + start, end - start);
      }
      position_ = end + n;
      return result;
    }
    if (any) result << " ";
    Append(result, units_ + start, end - start);
    any = true;
    position_ = end;
  }
}

void MWordParser::ThrowNoDelimiter() {
  end_ = 1;
  ThrowInvalidContents("No ending delimiter found.");
}

void MWordParser::ThrowInvalidContents(char const* detail) { MThrowInvalidContents(detail); }
