#include "core/MLocale.h"

#include <algorithm>

MLocale MLocale::Locale;
MLocale MLocale::LocaleC;

namespace {

inline unsigned short Unit(char c) { return MChar(c).code; }
inline unsigned short Unit(MChar c) { return c.code; }

inline unsigned short LowerAZ(unsigned short u) {
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned short>(u + 32) : u;
}

// The unit without diacritics; below 192 nothing changes, and that is nearly every unit compared.
inline unsigned short Plain(unsigned short u) { return u < 192 ? u : MChar(u).GetWithoutDiacritics().code; }

// Walks both texts from their starts; positions at or past a text's length read as its terminator.
template <bool IgnoreCase, class A, class B>
int Compare(A const* a, int lengthA, B const* b, int lengthB, int count) {
  // The common prefix first: equal units below 192 fold alike, so they need no folding.
  int const common = std::min(std::min(lengthA, lengthB), count);
  int i = 0;
  for (; i < common; ++i) {
    unsigned short const u = Unit(a[i]);
    if (u != Unit(b[i]) || u >= 192) break;
    if (u == 0) return 0;
  }
  count -= i;
  for (;; ++i, --count) {
    if (count <= 0) return 0;
    unsigned short ca = i < lengthA ? Plain(Unit(a[i])) : 0;
    unsigned short cb = i < lengthB ? Plain(Unit(b[i])) : 0;
    if (IgnoreCase) {
      ca = LowerAZ(ca);
      cb = LowerAZ(cb);
    }
    if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
    if (ca == 0) return 0;
  }
}

// Start index clipped to 0..length, so a start past the end compares as the empty text.
int ClipStart(MString const& s, int start) {
  if (start < 0) return 0;
  return start > s.GetLength() ? s.GetLength() : start;
}

template <bool IgnoreCase>
int CompareKinds(MString const& a, int startA, MString const& b, int startB, int count) {
  startA = ClipStart(a, startA);
  startB = ClipStart(b, startB);
  int la = a.GetLength() - startA, lb = b.GetLength() - startB;
  if (a.IsStatic()) {
    char const* pa = a.GetStaticText() + startA;
    if (b.IsStatic()) return Compare<IgnoreCase>(pa, la, b.GetStaticText() + startB, lb, count);
    return Compare<IgnoreCase>(pa, la, b.GetUnicodeText() + startB, lb, count);
  }
  MChar const* pa = a.GetUnicodeText() + startA;
  if (b.IsStatic()) return Compare<IgnoreCase>(pa, la, b.GetStaticText() + startB, lb, count);
  return Compare<IgnoreCase>(pa, la, b.GetUnicodeText() + startB, lb, count);
}

template <class C>
unsigned long long Hash(C const* text, int length) {
  // FNV-1a over the folded units the comparison sees, up to its end: the length or a unit that
  // folds to 0, whichever comes first.
  unsigned long long hash = 14695981039346656037ull;
  for (int i = 0; i < length; ++i) {
    unsigned short const u = LowerAZ(Plain(Unit(text[i])));
    if (u == 0) break;
    hash = (hash ^ u) * 1099511628211ull;
  }
  return hash;
}

}  // namespace

unsigned long long MLocale::HashNoCS(MString const& text) {
  if (text.IsStatic()) return Hash(text.GetStaticText(), text.GetLength());
  return Hash(text.GetUnicodeText(), text.GetLength());
}

MString MLocale::GetLowerCase(MString const& text) {
  MString lowered(text);
  lowered.PrepareToModifyAndResize(text.GetLength() + 1);
  MChar* u = lowered.GetUnicodeBuffer();
  for (int i = 0; i < text.GetLength(); ++i) u[i] = LowerAZ(u[i].code);
  return lowered;
}

int MLocale::CompareStrings(MString const& a, int startA, MString const& b, int startB, int count) {
  return CompareKinds<false>(a, startA, b, startB, count);
}

int MLocale::CompareStringsNoCS(MString const& a, int startA, MString const& b, int startB, int count) {
  return CompareKinds<true>(a, startA, b, startB, count);
}
