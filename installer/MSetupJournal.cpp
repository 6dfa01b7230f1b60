#include "installer/MSetupJournal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <unistd.h>

#include "core/MError.h"
#include "core/MTestSeam.h"
#include "installer/MSetupEntryKinds.h"
#include "installer/MSetupTestSeam.h"
#include "io/MFileSystem.h"

namespace MSetupJournal {

namespace {

// Version 2 adds the identities ('I').
constexpr char const* Head = "msetup-journal 2";
constexpr char const* FirstHead = "msetup-journal 1";
constexpr char Mark = 'C';
// The longest line a run writes: a kind, an identity (two numbers of at most 20 digits) or a key
// of MaxKeySize bytes, and a path of MaxPathSize bytes, each escaped; the spaces between. A longer
// one is refused when it passes this, before it costs more.
constexpr std::size_t MaxLineSize = 2 + 2 * 21 + 2 * MaxKeySize + 2 * MaxPathSize;

// Test seam: after each block fed, its size and the entries kept.
struct ReadSeam : MTestSeam<ReadSeam, void (*)(std::size_t fed, std::size_t kept)> {};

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
  out.reserve(text.size());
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
  if (entry.path.size() > MaxPathSize)
    MThrow(0, "Invalid file name \"{0}\".", MFileSystem::FromSystemPath(entry.path.c_str()));
  MSetupEntryKinds::Kind const* const kind = MSetupEntryKinds::Of(entry.kind);
  if (kind->keyed && (entry.key.empty() || entry.key.size() > MaxKeySize || entry.key.find(' ') != std::string::npos))
    MThrow(0, "Invalid installation name \"{0}\".", MFileSystem::FromSystemPath(entry.key.c_str()));
  out.append(1, entry.kind).append(1, ' ');
  if (kind->identity)
    out.append(std::to_string(entry.device)).append(1, ' ').append(std::to_string(entry.inode)).append(1, ' ');
  if (kind->keyed) {
    AppendEscaped(out, entry.key);
    out.append(1, ' ');
  }
  AppendEscaped(out, entry.path);
  out.append(1, '\n');
}

std::string FoldersText(std::vector<std::string> const& folders) {
  std::string text = HeadLine();
  for (std::string const& folder : folders) AppendLine(text, {MSetupEntryKinds::Folder, folder});
  return text;
}

bool WriteText(int file, std::string const& text) {
  for (std::size_t done = 0; done < text.size();) {
    ssize_t const n = write(file, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool Reader::Feed(char const* data, std::size_t size) {
  bool const fed = FeedLines(data, size);
  if (auto const seam = ReadSeam::Get()) seam(size, entries.size());
  return fed;
}

bool Reader::FeedLines(char const* data, std::size_t size) {
  for (std::size_t at = 0; at < size;) {
    char const* const feed = static_cast<char const*>(std::memchr(data + at, '\n', size - at));
    std::size_t const end = feed ? static_cast<std::size_t>(feed - data) : size;
    // Judged before it is held.
    if (end - at > MaxLineSize - pending_.size()) return false;
    pending_.append(data + at, end - at);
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
  } else if (kind->keyed) {
    // "<key> <path>": a key holds no space, escaped or not.
    std::size_t const space = line.find(' ', 2);
    if (space == std::string::npos) return false;
    entry.key = Unescaped(std::string_view(line).substr(2, space - 2));
    if (entry.key.empty() || entry.key.size() > MaxKeySize) return false;
    pathAt = space + 1;
  }
  entry.path = Unescaped(std::string_view(line).substr(pathAt));
  if (entry.path.size() > MaxPathSize || !IsNormalized(entry.path)) return false;
  if (count >= maxEntries_) {
    tooMany = true;
    return false;
  }
  ++count;
  if (keep_) entries.push_back(std::move(entry));
  return true;
}

}  // namespace MSetupJournal

#if M_TEST_SEAMS
void MSetJournalReadForTests(void (*read)(std::size_t fed, std::size_t kept)) {
  MSetupJournal::ReadSeam::Set(read);
}
#endif
