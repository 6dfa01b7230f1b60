#pragma once

#include <atomic>
#include <cstddef>
#include <iterator>

#include "core/MLock.h"
#include "core/MString.h"

// MKeywordResolver, declared further down after the helpers it needs:
//
// Finds a keyword of a constant table of N names, ignoring the case of A-Z (and diacritics), in a
// coalesced hash table of exactly N slots. The hash reads only a prefix of the text, chosen once
// per table so that buckets stay small. The table is built on the first lookup; building is
// guarded, so any thread may look up at any time. Keywords are ASCII.

// The parts of the keyword resolver that do not depend on the table size.
namespace MKeywordResolverDetail {

// Hash of the first prefixLength units of a text, A-Z lowered, each unit's low byte read as signed.
int Hash(MString const& text, int prefixLength);
int Hash(char const* keyword, int prefixLength);
// Chooses the prefix length and fills the coalesced table (count slots and links).
int Build(char const* const* names, int count, int maxBucketLoad, int* slot, int* link);
// Walks the chain of the text's bucket; returns the keyword index or -1. comparisons, when not
// null, receives the number of keywords compared.
int Find(char const* const* names, int count, int const* slot, int const* link, int prefixLength, MString const& text,
         int* comparisons);

}  // namespace MKeywordResolverDetail

template <int N, int MaxBucketLoad = 2, class Index = int>
class MKeywordResolver {
  static_assert(N > 0, "a keyword table has at least one keyword");

public:
  // The names must outlive the resolver; they may be filled in later, before the first lookup.
  explicit constexpr MKeywordResolver(char const* const* names) : names_(names) {}
  MKeywordResolver(MKeywordResolver const&) = delete;
  MKeywordResolver& operator=(MKeywordResolver const&) = delete;

  // The index of the keyword equal to the text, or -1.
  Index Get(MString const& text) {
    EnsureBuilt();
    return static_cast<Index>(MKeywordResolverDetail::Find(names_, N, slot_, link_, prefixLength_, text, nullptr));
  }

  // The hash of the text's first prefix-length characters; its bucket is the hash, read as
  // unsigned, modulo N.
  int GetHash(MString const& text) {
    EnsureBuilt();
    return MKeywordResolverDetail::Hash(text, prefixLength_);
  }

  int GetPrefixLength() {
    EnsureBuilt();
    return prefixLength_;
  }

  // How many keywords a lookup of the text compares (for inspecting the table's quality).
  int GetComparisonCount(MString const& text) {
    EnsureBuilt();
    int comparisons = 0;
    MKeywordResolverDetail::Find(names_, N, slot_, link_, prefixLength_, text, &comparisons);
    return comparisons;
  }

  // Whether every slot holds a keyword (always true once built).
  bool AreAllSlotsUsed() {
    EnsureBuilt();
    bool used[N] = {};
    for (int s : slot_) {
      if (s < 0 || s >= N || used[s]) return false;
      used[s] = true;
    }
    return true;
  }

private:
  void EnsureBuilt() {
    if (initialized_.load(std::memory_order_acquire)) return;
    MLocker locker(buildLock_);
    if (initialized_.load(std::memory_order_relaxed)) return;
    prefixLength_ = MKeywordResolverDetail::Build(names_, N, MaxBucketLoad, slot_, link_);
    initialized_.store(true, std::memory_order_release);
  }

  char const* const* names_;
  int slot_[N] = {};
  int link_[N] = {};
  int prefixLength_ = 0;
  std::atomic<bool> initialized_{false};
  MSpinLock buildLock_;
};

// Keyword tables of enumerations. The table's bound comes from the enumeration, so it is never
// counted by hand, and its definition is constexpr, so the parse helpers check at compile time
// that every value has a keyword (a short table fails to build; a long one does not compile):
//   struct MCaptionType {
//     enum Enum { None, Small, Normal, Large };
//     static char const* const Names[Large + 1];
//     static Enum ParseString(MString const& text);  // empty or unknown: None
//   };
//   constexpr char const* const MCaptionType::Names[] = {"none", "small", "normal", "large"};
//   MCaptionType::Enum MCaptionType::ParseString(MString const& text) { return MParseKeyword<Names>(text, None); }
// The definition must precede the helpers' use in the same file.

// Whether every entry of a table is a keyword.
template <std::size_t N>
constexpr bool MKeywordTableIsComplete(char const* const (&names)[N]) {
  for (char const* name : names) {
    if (name == nullptr || name[0] == 0) return false;
  }
  return true;
}

// The one resolver of a table, built on its first lookup.
template <auto const& Names>
auto& MKeywordResolverOf() {
  static_assert(MKeywordTableIsComplete(Names), "every value of the enumeration needs its keyword");
  static MKeywordResolver<static_cast<int>(std::size(Names))> resolver(Names);
  return resolver;
}

// The ParseString rule of most enumerations: the empty text and an unknown keyword give the
// default, any other text the keyword's index.
template <auto const& Names, class E>
E MParseKeyword(MString const& text, E defaultValue) {
  if (text.IsEmpty()) return defaultValue;
  int const index = MKeywordResolverOf<Names>().Get(text);
  return index < 0 ? defaultValue : static_cast<E>(index);
}

// Throws MException (code 0, empty context) with the pattern's "{0}" replaced by the text
// (untranslated).
[[noreturn]] void MThrowUnknownKeyword(char const* pattern, MString const& text);

// The ParseString rule of the enumerations that reject unknown keywords: the empty text gives the
// default, an unknown keyword throws the pattern filled with the text.
template <auto const& Names, class E>
E MParseKeywordOrThrow(MString const& text, E defaultValue, char const* pattern) {
  if (text.IsEmpty()) return defaultValue;
  int const index = MKeywordResolverOf<Names>().Get(text);
  if (index < 0) MThrowUnknownKeyword(pattern, text);
  return static_cast<E>(index);
}
