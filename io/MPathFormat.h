#pragma once

#include "core/MString.h"

// Path texts taken apart and put together. Only the instance 0 exists. None of the functions
// looks at the file system or fails; all work on their own copies, so any thread may call them.
// '/' separates folders; where a function says so, '\' does too.
template <int>
struct MPathFormat;

template <>
struct MPathFormat<0> {
  // The text after the last '\' or, when there is none, after the last '/'; the whole path when
  // it holds neither.
  static MString ExtractFileName(MString const& path);
  // The text before the last '\' (or, when there is none, the last '/'); "/" when there is no
  // separator or it is the first character.
  static MString ExtractPath(MString const& path);
  // The text after the last '.' of the file name; empty when the name holds no '.'.
  static MString ExtractExtension(MString const& path);
  // The path without ".extension" (unchanged when the extension is empty).
  static MString ExtractFilePathNoExt(MString const& path);
  // The file name up to its last '.'.
  static MString ExtractFileNameNoExt(MString const& path);
  // The path with its extension replaced, or ".extension" appended when the name has none. The
  // extension is given without its dot.
  static MString ChangeExtension(MString path, MString const& extension);
  // AppendPath(ExtractPath(path), name).
  static MString ChangeFileName(MString path, MString const& name);
  // Joins base and relative path with one '/'. Leading "../" steps of the relative path each
  // drop the last folder of the base while the base has one: "/a/b" with "../c" gives "/a/c",
  // "/" with "../x" gives "/../x".
  static MString AppendPath(MString base, MString relative);
  // The way from base to path ("../y/z" from /x/w to /x/y/z), folders compared ignoring case;
  // the path unchanged when the two share no leading folder, empty when they are equal.
  static MString GetRelativePath(MString const& path, MString const& base);
  // A byte count for the user: "10239 B", "10 kB", "10 MB", "10 GB" (units from 10 KiB, 10 MiB
  // and 10 GiB on, truncated).
  static MString GetSizeString(long long size);
  // The text holds "://" anywhere: a web address rather than a file.
  static bool IsURL(MString const& text);
};
