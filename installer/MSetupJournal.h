#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "installer/MSetupTransaction.h"

// The journal's text, written and read here alone. A head line ("msetup-journal 2"; a journal of
// version 1 holds no identities and is read as one that has none), then a line per entry: its
// kind's letter, a space and its path (normalized, line feeds and backslashes escaped); an
// identity's line holds its device and inode between the two. The commit mark is a line of its
// own, "C". A last line without its line feed was being written: its step was not taken yet.
// Which letters there are, and which carry an identity, the kinds' rows tell (MSetupEntryKinds).
namespace MSetupJournal {

using Entry = MSetupTransaction::Entry;

// The head line and the commit mark's, each with its line feed.
std::string HeadLine();
std::string MarkLine();
// An entry's line, added to out.
void AppendLine(std::string& out, Entry const& entry);

// A journal read line by line as it comes: its entries, and whether and where it reached its
// commit mark. Feed and End are false at the first line no run of this program writes, and when
// the entries pass maxEntries (tooMany).
class Reader {
public:
  explicit Reader(std::size_t maxEntries) : maxEntries_(maxEntries) {}
  bool Feed(char const* data, std::size_t size);
  // The end of the journal reached.
  bool End() const;

  std::vector<Entry> entries;
  bool committed = false;
  off_t markAt = 0;      // where the mark's line begins
  bool tooMany = false;  // more entries than a run writes

private:
  bool TakeLine(std::string const& line);

  std::size_t maxEntries_;
  bool head_ = true;
  std::string pending_;
  off_t offset_ = 0;  // of the next line
};

}  // namespace MSetupJournal
