#pragma once

#include "installer/MSetupTransaction.h"

// The kinds of entry a transaction's journal holds, one row each: how its line is written and read
// (see MSetupJournal), what the commit does with it at each of its stages, and how the undo takes
// it back. A new kind is a new row (and its letter). The rows and their steps are the
// transaction's own (MSetupTransactionKinds.cpp).
namespace MSetupEntryKinds {

using Entry = MSetupTransaction::Entry;

// The letters, as the journal writes them.
inline constexpr char Folder = 'D';    // a folder the run made
inline constexpr char New = 'N';       // a file made where nothing stood
inline constexpr char Tree = 'T';      // a folder tree copied where nothing stood
inline constexpr char Staged = 'S';    // a staged file that takes the place of the one at its path
inline constexpr char Removal = 'R';   // an object removed once the commit stands
inline constexpr char Touch = 'U';     // the times of what stands set to now once the commit stands
inline constexpr char ModeFix = 'M';   // the mode of what stands set to 0755 once the commit stands
inline constexpr char Identity = 'I';  // the identity of what stood at the path when the run made it
inline constexpr char Registered = 'E';  // the registry's entry naming the folder at the path once the commit stands

// The commit's stages, in their order: before its mark, the backups are planned (their identities
// go to the journal) and linked; after it, every staged rename, then the backups' removal, the
// removals, the changes of what stood and the registry's entry.
enum class Stage { None, PlanBackups, LinkBackups, Renames, RemoveBackups, Removals, Changes, Register };

// What the commit syncs for an entry before its mark: nothing (a removal, taken after it), its
// folder where it still stands, or its folder once proven the one the run wrote in (data the
// commit relies on).
enum class SyncedBeforeMark { Nothing, Folder, Data };

// The state of a commit's stage and of an undo, the transaction's own.
struct Committing;
class Undoing;

// A step of the commit on one entry; false stops the stage (a rename that failed, a backup that
// cannot be had).
using CommitStep = bool (*)(Entry const& entry, Committing& commit);
// How the undo takes back what an entry made (the undo's state tells whether all of it went).
using UndoStep = void (*)(Entry const& entry, Undoing& undo);

struct Kind {
  char letter;
  bool identity;  // its line carries a device and an inode: a recorded identity, no step
  bool keyed;     // its line carries a key before its path
  SyncedBeforeMark synced;
  UndoStep undo;  // null: nothing to take back
  struct {
    Stage stage;
    CommitStep act;
  } steps[4];  // each stage at most once
};

// The row of a letter; null for one no run writes.
Kind const* Of(char letter);

}  // namespace MSetupEntryKinds
