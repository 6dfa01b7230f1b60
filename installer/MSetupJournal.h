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
namespace MSetupJournal {

using Entry = MSetupTransaction::Entry;

// Each kind of entry, one row: its letter, whether its line carries an identity, whether the undo
// takes it back, and whether the commit's finish acts on it.
struct Kind {
  char letter;
  bool identity;
  bool undone;
  bool finished;
};
inline constexpr Kind Kinds[] = {
    {'D', false, true, false},  // a folder the run made
    {'N', false, true, false},  // a file made where nothing stood
    {'T', false, true, false},  // a folder tree copied where nothing stood
    {'S', false, true, true},   // a staged file that takes the place of the one at its path
    {'R', false, false, true},  // an object removed once the commit stands
    {'U', false, false, true},  // the times of what stands set to now once the commit stands
    {'M', false, false, true},  // the mode of what stands set to 0755 once the commit stands
    {'I', true, false, false},  // the identity of what stood at the path when the run made it
};
// The row of a letter; null for one no run writes.
Kind const* KindOf(char letter);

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
