#include "core/MKeywordResolver.h"

#include <climits>
#include <cstring>

#include "core/MError.h"
#include "core/MLocale.h"
#include "core/MStringFormatter.h"

namespace MKeywordResolverDetail {

namespace {

// One hash step: A-Z lowered, then the low byte as a signed value, weighted by position + 5.
inline int Mix(int h, int position, unsigned unit) {
  if (unit >= 'A' && unit <= 'Z') unit += 32;
  int const value = static_cast<signed char>(static_cast<unsigned char>(unit & 0xff));
  return h ^ static_cast<int>(static_cast<unsigned>(position + 5) * static_cast<unsigned>(value));
}

inline int Bucket(int hash, int count) {
  return static_cast<int>(static_cast<unsigned>(hash) % static_cast<unsigned>(count));
}

}  // namespace

int Hash(MString const& text, int prefixLength) {
  int const k = text.GetLength() < prefixLength ? text.GetLength() : prefixLength;
  if (k < 1) return 1;
  int h = 1;
  for (int i = 0; i < k; ++i) h = Mix(h, i, text[i].code);
  return h;
}

int Hash(char const* keyword, int prefixLength) {
  // A literal's bytes widen with their sign; only their low byte counts, which is the byte.
  int const length = static_cast<int>(std::strlen(keyword));
  int const k = length < prefixLength ? length : prefixLength;
  if (k < 1) return 1;
  int h = 1;
  for (int i = 0; i < k; ++i) h = Mix(h, i, static_cast<unsigned char>(keyword[i]));
  return h;
}

int Build(char const* const* names, int count, int maxBucketLoad, int* slot, int* link) {
  int longest = 0;
  for (int i = 0; i < count; ++i) {
    int const length = static_cast<int>(std::strlen(names[i]));
    if (length > longest) longest = length;
  }

  // bucketLoad doubles as the per-bucket counter of each candidate prefix.
  int* const bucketLoad = slot;
  int prefixLength = 1;
  if (longest > 0) {
    int best = INT_MAX;
    int chosen = 1;
    bool stopped = false;
    for (int d = 1; d <= longest && !stopped; ++d) {
      for (int b = 0; b < count; ++b) bucketLoad[b] = 0;
      for (int i = 0; i < count; ++i) ++bucketLoad[Bucket(Hash(names[i], d), count)];
      int used = 0, largest = 0;
      for (int b = 0; b < count; ++b) {
        if (bucketLoad[b] > 0) ++used;
        if (bucketLoad[b] > largest) largest = bucketLoad[b];
      }
      int const collisions = count - used;
      if (d + collisions * largest < best) {
        if (largest <= maxBucketLoad) {
          chosen = d;
          stopped = true;
        } else {
          // The stored score weighs the prefix by a quarter only, unlike the comparison above.
          best = d / 4 + collisions * largest;
          chosen = d;
        }
      }
    }
    prefixLength = chosen;
  }

  for (int s = 0; s < count; ++s) {
    slot[s] = -1;
    link[s] = count;
  }
  // Keywords that find their home slot free take it; the others fill free slots in index order
  // and are linked in right after their home slot.
  for (int i = 0; i < count; ++i) {
    int const home = Bucket(Hash(names[i], prefixLength), count);
    if (slot[home] < 0) slot[home] = i;
  }
  int scan = 0;
  for (int i = 0; i < count; ++i) {
    int const home = Bucket(Hash(names[i], prefixLength), count);
    if (slot[home] == i) continue;
    while (slot[scan] >= 0) ++scan;
    slot[scan] = i;
    link[scan] = link[home];
    link[home] = scan;
    ++scan;
  }
  return prefixLength;
}

int Find(char const* const* names, int count, int const* slot, int const* link, int prefixLength, MString const& text,
         int* comparisons) {
  int s = Bucket(Hash(text, prefixLength), count);
  int compared = 0;
  for (;;) {
    int const k = slot[s];
    ++compared;
    if (MLocale::CompareStringsNoCS(text, MString(names[k])) == 0) {
      if (comparisons) *comparisons = compared;
      return k;
    }
    s = link[s];
    if (s == count) {
      if (comparisons) *comparisons = compared;
      return -1;
    }
  }
}

}  // namespace MKeywordResolverDetail

void MThrowUnknownKeyword(char const* pattern, MString const& text) {
  MThrowText(MString::Format(MString(pattern)).arg(text), 0);
}
