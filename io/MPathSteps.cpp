/*
 * Reduces a path to its plain folder names, joins such names again and compares normalized paths.
 * The MString form only guards against a zero character and hands its UTF-8 bytes to the
 * string_view form. Whether a path was absolute is not kept in the steps.
 */
#include "io/MPathSteps.h"

#include <cstring>

bool MNormalPathSteps(std::string_view path, std::vector<std::string>& steps) {
  steps.clear();
  bool const absolute = !path.empty() && path.front() == '/';
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    std::size_t j = i;
    while (j < path.size() && path[j] != '/') ++j;
    std::string_view const step = path.substr(i, j - i);
    i = j;
    if (step.empty() || step == ".") continue;
    if (step != "..") {
      steps.emplace_back(step);
    } else if (!steps.empty()) {
      steps.pop_back();
    } else if (!absolute) {
      // Reached with no names left, so a false result leaves steps empty: "a/../../x" takes back
      // "a" and fails on the next "..".
      return false;
    }
  }
  return true;
}

bool MNormalPathSteps(MString const& path, std::vector<std::string>& steps) {
  steps.clear();
  MCHARBuffer const bytes = path.GetUTF8(false);
  char const* const units = bytes.GetPointer();
  std::string_view const text(units ? units : "", static_cast<std::size_t>(bytes.GetSize()));
  if (std::memchr(text.data(), 0, text.size())) return false;
  return MNormalPathSteps(text, steps);
}

MString MJoinPathSteps(std::vector<std::string> const& steps) {
  std::string joined;
  for (std::string const& step : steps) {
    if (!joined.empty()) joined += '/';
    joined += step;
  }
  MString text;
  text.SetUTF8(joined.c_str());
  return text;
}

bool MIsAtOrBelow(std::string_view path, std::string_view folder) {
  if (folder.empty() || path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  // The equal-size test comes first, so the index stays inside the path. "/" is special because it
  // already ends in the separator: in "/x" the next byte is the 'x'.
  return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}
