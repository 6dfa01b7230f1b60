/*
 * Takes path texts apart and joins them, working on characters alone. The extracting functions
 * share LastSeparator, so for them a '\' outranks '/'; the joining ones, AppendPath and
 * GetRelativePath, know '/' only. ChangeFileName is ExtractPath followed by AppendPath, and
 * GetRelativePath builds its result step by step through AppendPath, so a change to how that
 * treats ".." reaches both.
 */
#include "io/MPathFormat.h"

#include "core/MLocale.h"

namespace {

// Index of the last '\', or of the last '/' when there is none; -1 without a separator.
int LastSeparator(MString const& path) {
  int const end = path.GetLength() - 1;
  // "a\b/c" is cut at the '\', giving the file name "b/c", although a '/' follows.
  int i = path.SearchFromEnd(MChar('\\'), end);
  if (i < 0) i = path.SearchFromEnd(MChar('/'), end);
  return i;
}

bool EndsWith(MString const& text, MChar c) {
  return text.GetLength() > 0 && text[text.GetLength() - 1].code == c.code;
}

bool IsDotDotStep(MString const& relative) {
  int const n = relative.GetLength();
  if (n < 2 || relative[0].code != '.' || relative[1].code != '.') return false;
  // "..x" and "..." are ordinary names, so a third character must be the separator.
  return n == 2 || relative[2].code == '/';
}

// The base already climbs above its start: it ends with "../" that starts it or follows a '/'.
bool EndsWithDotDotStep(MString const& base) {
  int const n = base.GetLength();
  if (n < 3) return false;
  if (base[n - 1].code != '/' || base[n - 2].code != '.' || base[n - 3].code != '.') return false;
  return n == 3 || base[n - 4].code == '/';
}

void SplitComponents(MString const& path, MStringList& parts) {
  CutOffClassificators::SpecificCharacter slash{MChar('/')};
  path.SplitT(slash, parts);
}

}  // namespace

MString MPathFormat<0>::ExtractFileName(MString const& path) {
  int const i = LastSeparator(path);
  return i < 0 ? path : path.GetSubString(i + 1, path.GetLength() - i - 1);
}

MString MPathFormat<0>::ExtractPath(MString const& path) {
  int const i = LastSeparator(path);
  if (i <= 0) return MString("/");
  return path.GetSubString(0, i);
}

MString MPathFormat<0>::ExtractExtension(MString const& path) {
  MString const name = ExtractFileName(path);
  int const dot = name.SearchFromEnd(MChar('.'), name.GetLength() - 1);
  if (dot < 0) return MString();
  return name.GetSubString(dot + 1, name.GetLength() - dot - 1);
}

MString MPathFormat<0>::ExtractFilePathNoExt(MString const& path) {
  int const extension = ExtractExtension(path).GetLength();
  // A name ending in a bare dot has an empty extension and keeps the dot here ("a." stays "a."),
  // while ExtractFileNameNoExt gives "a".
  if (extension == 0) return path;
  return path.GetSubString(0, path.GetLength() - extension - 1);
}

MString MPathFormat<0>::ExtractFileNameNoExt(MString const& path) {
  MString const name = ExtractFileName(path);
  int const dot = name.SearchFromEnd(MChar('.'), name.GetLength() - 1);
  return dot < 0 ? name : name.GetSubString(0, dot);
}

MString MPathFormat<0>::ChangeExtension(MString path, MString const& extension) {
  int const separator = LastSeparator(path);
  int const dot = path.SearchFromEnd(MChar('.'), path.GetLength() - 1);
  // The last dot may belong to a folder: in "/a.d/b" it is at 2 and the separator at 4, so the
  // extension is appended.
  if (dot < 0 || dot < separator) {
    path << ".";
  } else {
    path = path.GetSubString(0, dot + 1);
  }
  path << extension;
  return path;
}

MString MPathFormat<0>::ChangeFileName(MString path, MString const& name) {
  return AppendPath(ExtractPath(path), name);
}

MString MPathFormat<0>::AppendPath(MString base, MString relative) {
  if (base.IsEmpty()) return relative;
  if (relative.IsEmpty()) return base;
  if (!EndsWith(base, MChar('/'))) base << "/";
  if (relative[0].code == '/') relative.Delete(0, 1);
  while (base.GetLength() >= 2 && IsDotDotStep(relative)) {
    // Climbing steps already in the base must pile up, not cancel out: ".." joined with ".." gives
    // "../..", which GetRelativePath relies on to climb several folders.
    if (EndsWithDotDotStep(base)) break;
    relative.Delete(0, 3);
    // The search starts before the closing '/', and the cut keeps the one it finds: "/a/b/"
    // becomes "/a/", ready for another step or the rest.
    int const cut = base.SearchFromEnd(MChar('/'), base.GetLength() - 2);
    base = cut < 0 ? MString() : base.GetSubString(0, cut + 1);
  }
  base << relative;
  return base;
}

MString MPathFormat<0>::GetRelativePath(MString const& path, MString const& base) {
  if (MLocale::CompareStringsNoCS(path, base) == 0) return MString();
  MStringList pathParts;
  MStringList baseParts;
  SplitComponents(path, pathParts);
  SplitComponents(base, baseParts);
  if (pathParts.GetCount() == 0 || baseParts.GetCount() == 0) return path;
  int common = 0;
  while (common < pathParts.GetCount() && common < baseParts.GetCount() &&
         MLocale::CompareStringsNoCS(pathParts[common], baseParts[common]) == 0) {
    ++common;
  }
  if (common == 0) return path;
  MString result;
  // For /x/y/z seen from /x/w one base folder is left over, giving "..", and then "y" and "z" are
  // added.
  for (int i = common; i < baseParts.GetCount(); ++i) result = AppendPath(result, MString(".."));
  for (int i = common; i < pathParts.GetCount(); ++i) result = AppendPath(result, pathParts[i]);
  return result;
}

MString MPathFormat<0>::GetSizeString(long long size) {
  long long value = size;
  char const* unit = " B";
  // Each larger unit starts at ten of itself, so at least two digits remain after the truncating
  // division: 10485759 is still 10239 kB.
  if (size >= 10737418240LL) {
    value = size / 1073741824LL;
    unit = " GB";
  } else if (size >= 10485760LL) {
    value = size / 1048576LL;
    unit = " MB";
  } else if (size >= 10240LL) {
    value = size / 1024LL;
    unit = " kB";
  }
  MString text = MLocale::IntegerToString(value, 10, 0, MChar(' '));
  text << unit;
  return text;
}

bool MPathFormat<0>::IsURL(MString const& text) { return text.Search(MString("://"), 0) >= 0; }
