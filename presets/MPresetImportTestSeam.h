#pragma once

// Test seam of the preset window's folder import: while set, the function runs once the file's
// elements stand in the folder and the tree's new items are built, before the import is
// committed; what it throws fails the import at that point. Null: nothing runs. Test builds only.
void MSetImportFailureForTests(void (*fail)());
// The same once the import is committed (the folder, the tree's items and the list's rows are the
// new ones), before the window is laid out again and the file written.
void MSetImportCommittedFailureForTests(void (*fail)());
