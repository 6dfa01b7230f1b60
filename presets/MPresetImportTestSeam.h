#pragma once

// Test seam of the preset window's folder import: while set, the function runs once the file's
// elements stand in the folder and the tree's new items are built, before the import is
// committed; what it throws fails the import at that point. Null: nothing runs. Test builds only.
void MSetImportFailureForTests(void (*fail)());
// The same once the folder, the tree's items and the list's rows are the new ones, before the
// file is written: what it throws is undone as a failed write is.
void MSetImportCommittedFailureForTests(void (*fail)());
