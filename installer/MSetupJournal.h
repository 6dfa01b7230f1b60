#pragma once

#include <limits.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "installer/MSetupTransaction.h"

// The journal's text, written and read here alone. A head line ("msetup-journal 2"; a journal of
// version 1 holds no identities and is read as one that has none), then a line per entry: its
// kind's letter, a space and its path (normalized, line feeds and backslashes escaped); an
// identity's line holds its device and inode between the two, a registry entry's line its key
// (escaped alike). The commit mark is a line of its own, "C". A last line without its line feed was being written: its step was not taken yet.
// Which letters there are, and which carry an identity, the kinds' rows tell (MSetupEntryKinds).
namespace MSetupJournal {

using Entry = MSetupTransaction::Entry;

// The head line and the commit mark's, each with its line feed.
std::string HeadLine();
std::string MarkLine();
// An entry's line, added to out. Throws for a path longer than MaxPathSize, or a key that is empty,
// longer than MaxKeySize or holds a space: no reader would take its line.
void AppendLine(std::string& out, Entry const& entry);
// The text of a journal that lists just folders a run made (normalized, outermost first), as a run
// that holds its lock in the deepest of them leaves it before anything else. Throws as AppendLine.
std::string FoldersText(std::vector<std::string> const& folders);
// The text written whole to the file at its position; false (errno set) when it could not be.
bool WriteText(int file, std::string const& text);

// The longest path an entry names: a folder the system can name and a name in it. A line holds
// at most this, escaped, with its kind and identity; a longer one is no line a run writes.
constexpr std::size_t MaxPathSize = PATH_MAX + NAME_MAX;
// The longest key of a registry entry.
constexpr std::size_t MaxKeySize = PATH_MAX;

// A journal read line by line as it comes: its entries, and whether and where it reached its
// commit mark. Feed and End are false at the first line no run of this program writes, and when
// the entries pass maxEntries (tooMany). A reader that does not keep only judges and counts them:
// a journal of more than a run writes is refused before its entries cost memory. A line is held
// no longer than a run writes one.
class Reader {
public:
  Reader(std::size_t maxEntries, bool keep) : maxEntries_(maxEntries), keep_(keep) {}
  bool Feed(char const* data, std::size_t size);
  // The end of the journal reached.
  bool End() const;

  std::vector<Entry> entries;  // when kept
  std::size_t count = 0;       // the entries judged
  bool committed = false;
  off_t markAt = 0;      // where the mark's line begins
  bool tooMany = false;  // more entries than a run writes

private:
  bool FeedLines(char const* data, std::size_t size);
  bool TakeLine(std::string const& line);

  std::size_t maxEntries_;
  bool keep_;
  bool head_ = true;
  std::string pending_;
  off_t offset_ = 0;  // of the next line
};

}  // namespace MSetupJournal
