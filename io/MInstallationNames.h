#pragma once

#include <string>

#include "core/MString.h"

// The fixed names an installation keeps in its product's folder: its record, and beside a file a
// run guards (the record, the registry of installations) the lock file of the runs that change it
// and the journal of the run under way. Any thread.
namespace MInstallationNames {

constexpr char const* Record = "setup.state";
constexpr char const* LockSuffix = ".lock";
constexpr char const* JournalSuffix = ".journal";

// The lock file beside a file.
inline MString LockOf(MString const& file) {
  MString path(file);
  path << LockSuffix;
  return path;
}
// The journal beside a record.
inline MString JournalOf(MString const& record) {
  MString path(record);
  path << JournalSuffix;
  return path;
}
// Whether an entry name is the record's lock file or journal.
inline bool IsBesideRecord(std::string const& name) {
  std::string const record = Record;
  return name == record + LockSuffix || name == record + JournalSuffix;
}

}  // namespace MInstallationNames
