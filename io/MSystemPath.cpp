#include "io/MSystemPath.h"

#include "core/MAssert.h"
#include "core/MException.h"
#include "core/MKeywordResolver.h"
#include "core/MTestSeam.h"
#include "io/MPathFormat.h"
#include "io/MSystemPathTestSeam.h"

namespace {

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

MString MFile::SystemPath::Get(Enum kind) {
  M_ASSERT(kind >= Data && kind <= UserDataTemp, "unknown system folder kind");
  if (kind == UserDataTemp) {
    MString const path = MPathFormat<0>::AppendPath(Get(UserData), MString("!temp"));
    CreatePath(path);
    return path;
  }
  MString text(Folders[kind]);
  if (!TestRoot::Get().IsEmpty() && text[0].code == '/') text = MPathFormat<0>::AppendPath(TestRoot::Get(), text);
  MString const path = GetCorrectPath(text);
  if (!Exists(path)) {
    try {
      CreatePath(path);
    } catch (MException&) {}
  }
  return path;
}
