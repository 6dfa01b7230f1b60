#include "installer/MSetupJournal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "installer/MSetupEntryKinds.h"

namespace MSetupJournal {

namespace {

// Version 2 adds the identities ('I').
constexpr char const* Head = "msetup-journal 2";
constexpr char const* FirstHead = "msetup-journal 1";
constexpr char Mark = 'C';
// Far longer than any line a run writes (a kind, an identity and a path of at most 128 folders of
// 255 bytes below its destination, each byte escaped); a planted file without line feeds is
// refused after this much.
constexpr std::size_t MaxLineSize = 1 << 20;

// Line feeds and backslashes escaped: one entry a line, whatever a name holds.
void AppendEscaped(std::string& out, std::string const& path) {
  for (char c : path) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
}

std::string Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      out += text[i + 1] == 'n' ? '\n' : text[i + 1];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Whether a path is one the journal writes: from the root, normalized (no empty, "." or ".."
// step, no '/' at its end) and not the root itself.
bool IsNormalized(std::string const& path) {
  if (path.size() < 2 || path[0] != '/' || path.back() == '/') return false;
  for (std::size_t start = 1; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string_view const step(path.data() + start, end - start);
    if (step.empty() || step == "." || step == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string HeadLine() { return std::string(Head) + "\n"; }

std::string MarkLine() { return std::string{Mark, '\n'}; }

void AppendLine(std::string& out, Entry const& entry) {
  out.append(1, entry.kind).append(1, ' ');
  if (MSetupEntryKinds::Of(entry.kind)->identity)
    out.append(std::to_string(entry.device)).append(1, ' ').append(std::to_string(entry.inode)).append(1, ' ');
  AppendEscaped(out, entry.path);
  out.append(1, '\n');
}

bool Reader::Feed(char const* data, std::size_t size) {
  for (std::size_t at = 0; at < size;) {
    char const* const feed = static_cast<char const*>(std::memchr(data + at, '\n', size - at));
    std::size_t const end = feed ? static_cast<std::size_t>(feed - data) : size;
    pending_.append(data + at, end - at);
    if (pending_.size() > MaxLineSize) return false;
    if (!feed) break;
    if (!TakeLine(pending_)) return false;
    offset_ += static_cast<off_t>(pending_.size() + 1);
    pending_.clear();
    at = end + 1;
  }
  return true;
}

bool Reader::End() const {
  // Stopped while writing its first line: nothing was done yet.
  if (head_)
    return std::string(Head).compare(0, pending_.size(), pending_) == 0 ||
           std::string(FirstHead).compare(0, pending_.size(), pending_) == 0;
  return true;
}

bool Reader::TakeLine(std::string const& line) {
  if (head_) {
    head_ = false;
    return line == Head || line == FirstHead;
  }
  if (line.size() == 1 && line[0] == Mark) {
    committed = true;
    markAt = offset_;
    return true;
  }
  MSetupEntryKinds::Kind const* const kind =
      line.size() >= 3 && line[1] == ' ' ? MSetupEntryKinds::Of(line[0]) : nullptr;
  if (!kind) return false;
  Entry entry{line[0], std::string()};
  std::size_t pathAt = 2;
  if (kind->identity) {
    // "<device> <inode> <path>"
    char* next = nullptr;
    errno = 0;
    entry.device = static_cast<dev_t>(std::strtoull(line.c_str() + 2, &next, 10));
    if (*next != ' ' || errno != 0) return false;
    entry.inode = static_cast<ino_t>(std::strtoull(next + 1, &next, 10));
    if (*next != ' ' || errno != 0) return false;
    pathAt = static_cast<std::size_t>(next + 1 - line.c_str());
  }
  entry.path = Unescaped(std::string_view(line).substr(pathAt));
  if (!IsNormalized(entry.path)) return false;
  if (entries.size() >= maxEntries_) {
    tooMany = true;
    return false;
  }
  entries.push_back(std::move(entry));
  return true;
}

}  // namespace MSetupJournal
