#include "io/MFileSystem.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

namespace MFileSystem {

bool ToSystemPath(MString const& path, std::string& out) {
  MCHARBuffer const bytes = path.GetUTF8(false);
  int const n = bytes.GetSize();
  char const* b = bytes.GetPointer();
  out.assign(b ? b : "", static_cast<std::size_t>(n));
  return std::memchr(out.data(), 0, out.size()) == nullptr;
}

MString FromSystemPath(char const* bytes) {
  MString text;
  text.SetUTF8(bytes);
  return text;
}

bool IsSameText(MString const& a, MString const& b) {
  if (a.GetLength() != b.GetLength()) return false;
  for (int i = 0; i < a.GetLength(); ++i) {
    if (a[i].code != b[i].code) return false;
  }
  return true;
}

bool IsRootFolder(MString const& correctedPath) {
  if (correctedPath.IsEmpty()) return true;
  if (correctedPath[0].code == '/') {
    // Depth after resolving "." and ".." steps as text; ".." at the root stays at the root.
    int depth = 0;
    int i = 0;
    int const n = correctedPath.GetLength();
    while (i < n) {
      while (i < n && correctedPath[i].code == '/') ++i;
      int j = i;
      while (j < n && correctedPath[j].code != '/') ++j;
      int const len = j - i;
      if (len == 0) break;
      bool const dot = len == 1 && correctedPath[i].code == '.';
      bool const dotDot = len == 2 && correctedPath[i].code == '.' && correctedPath[i + 1].code == '.';
      if (dotDot) {
        if (depth > 0) --depth;
      } else if (!dot) {
        ++depth;
      }
      i = j;
    }
    if (depth == 0) return true;
  }
  // The root reached through a link in a parent folder ("/tmp/link-to-root/.").
  std::string s;
  if (!ToSystemPath(correctedPath, s)) return false;
  struct stat root;
  struct stat here;
  if (stat("/", &root) != 0 || lstat(s.c_str(), &here) != 0) return false;
  return root.st_dev == here.st_dev && root.st_ino == here.st_ino;
}

Kind GetKind(MString const& correctedPath) {
  std::string s;
  struct stat st;
  if (!ToSystemPath(correctedPath, s) || lstat(s.c_str(), &st) != 0) return Kind::None;
  if (S_ISDIR(st.st_mode)) return Kind::Folder;
  if (S_ISLNK(st.st_mode)) return Kind::Link;
  return Kind::Other;
}

namespace {

// A field of a mount table line with its octal escapes ("\040" for a blank) decoded.
std::string DecodeMountField(std::string const& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

bool IsNetworkFileSystem(std::string const& type) {
  return type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3" || type == "smbfs";
}

}  // namespace

void ParseMountTable(std::string const& text, MStringList& mountPoints) {
  std::vector<std::string> seen;
  auto add = [&](std::string const& point) {
    for (auto const& s : seen) {
      if (s == point) return;
    }
    seen.push_back(point);
    mountPoints.Add(FromSystemPath(point.c_str()));
  };
  add("/");
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string const line = text.substr(start, end - start);
    start = end + 1;
    std::string fields[3];
    std::size_t pos = 0;
    int count = 0;
    while (count < 3 && pos < line.size()) {
      while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
      std::size_t const fieldEnd = line.find_first_of(" \t", pos);
      std::size_t const stop = fieldEnd == std::string::npos ? line.size() : fieldEnd;
      if (stop > pos) fields[count++] = line.substr(pos, stop - pos);
      pos = stop;
    }
    if (count < 3) continue;
    std::string const point = DecodeMountField(fields[1]);
    if (point.empty() || point[0] != '/' || point.find('\0') != std::string::npos) continue;
    if (fields[0].compare(0, 5, "/dev/") == 0 || IsNetworkFileSystem(fields[2])) add(point);
  }
}

}  // namespace MFileSystem
