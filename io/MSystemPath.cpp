/*
 * Turns a system folder kind into a path by indexing a fixed table, then passing the entry through
 * GetCorrectPath. Locate does this without touching the disk, and Get builds on it and creates the
 * folder when it is missing. The last kind has no table entry: both methods derive it from the
 * UserData folder by calling themselves. In test builds a replaceable root is put before the
 * entries that start with "/".
 */
#include "io/MSystemPath.h"

#include "core/MAssert.h"
#include "core/MException.h"
#include "core/MKeywordResolver.h"
#include "core/MTestSeam.h"
#include "io/MPathFormat.h"
#include "io/MSystemPathTestSeam.h"

#if M_TEST_SEAMS
#include <cstdio>
#include <cstdlib>
#endif

namespace {

// Indexed directly by Enum, so the order must match it; the last index, 19, is DataTemp.
char const* const Folders[20] = {
    "/Library/Application Support/Quorvant",
    "~/Library/Application Support/Quorvant",
    "~",
    "/Users/Shared/Documents",
    "~/Documents",
    "/Applications",
    "/System/Library",
    "/Library/Application Support/Quorvant/Menu",
    "~/Library/Application Support/Quorvant/Menu",
    "/Library/Application Support/Quorvant/Menu",
    "~/Library/Application Support/Quorvant/Menu",
    "~/Desktop",
    "~/Desktop",
    "/System",
    "/Library/Fonts",
    "~/Downloads",
    "~/Music",
    "~/Movies",
    "~/Pictures",
    "/Library/Application Support/Quorvant/tmp",
};

// Where tests put the fixed absolute folders (empty: the file-system root).
struct TestRoot : MTestSeam<TestRoot, MString> {};

}  // namespace

constexpr char const* const MFile::SystemPath::Names[] = {
    "data",
    "userdata",
    "user",
    "documents",
    "userdocuments",
    "programfiles",
    "components",
    "startmenu",
    "userstartmenu",
    "startmenuprograms",
    "userstartmenuprograms",
    "desktop",
    "userdesktop",
    "system",
    "fonts",
    "temp",
    "logs",
};
static_assert(MKeywordTableIsComplete(MFile::SystemPath::Names));

#if M_TEST_SEAMS
void MSetSystemPathRootForTests(MString const& root) { TestRoot::Set(root); }
#endif

MString MFile::SystemPath::Locate(Enum kind) {
  M_ASSERT(kind >= Data && kind <= UserDataTemp, "unknown system folder kind");
  // Must return before the table is read: UserDataTemp is 20, one past the last index of Folders.
  if (kind == UserDataTemp) return MPathFormat<0>::AppendPath(Locate(UserData), MString("!temp"));
  MString text(Folders[kind]);
#if M_TEST_SEAMS
  // A test program never reaches the machine's own folders: one that asks for a fixed folder
  // without moving the root first stops here, on any machine, whether the folder exists or not.
  if (TestRoot::Get().IsEmpty() && text[0].code == '/') {
    std::fprintf(stderr, "MFile::SystemPath: \"%s\" asked for with no moved system root "
                 "(MSetSystemPathRootForTests); a test program must not reach the machine's folders\n", Folders[kind]);
    std::abort();
  }
#endif
  // With a root set, "/Library/Fonts" moves below it, while "~/Music" does not start with "/" and
  // stays as it is.
  if (!TestRoot::Get().IsEmpty() && text[0].code == '/') text = MPathFormat<0>::AppendPath(TestRoot::Get(), text);
  return GetCorrectPath(text);
}

MString MFile::SystemPath::Get(Enum kind) {
  M_ASSERT(kind >= Data && kind <= UserDataTemp, "unknown system folder kind");
  if (kind == UserDataTemp) {
    // Get rather than Locate, so the parent folder is tried first; a failure there is swallowed,
    // but one from the CreatePath below reaches the caller.
    MString const path = MPathFormat<0>::AppendPath(Get(UserData), MString("!temp"));
    CreatePath(path);
    return path;
  }
  MString const path = Locate(kind);
  if (!Exists(path)) {
    // Only an MException is swallowed; an exception of another type still passes to the caller.
    try {
      CreatePath(path);
    } catch (MException&) {}
  }
  return path;
}
