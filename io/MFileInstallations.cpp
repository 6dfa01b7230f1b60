// The registry of installations: MFile::GetSystemInstallationFile, IsSoftwareInstallationPath and
// GetSoftwareInstallationPath.
#include "core/MError.h"
#include "core/MException.h"
#include "core/MTestSeam.h"
#include "io/MFile.h"
#include "io/MFileServicesTestSeam.h"
#include "io/MPathFormat.h"
#include "io/MSystemPath.h"
#include "io/MXmlItem.h"

namespace {

// The folder that stands for /Applications (empty: /Applications itself).
struct ApplicationsFolder : MTestSeam<ApplicationsFolder, MString> {};

// The installed folder the registry names for the product, or empty.
MString FromRegistry(MString const& name) {
  MXmlItem registry;
  registry.SetName(MString("Installations"));
  registry.Load(MFile::GetSystemInstallationFile());
  MString key = name;
  key.CutOffInside();
  if (!registry.HasSubItem(key)) return MString();
  return registry.GetSubItem()->GetAttribute(MString("path"), MString());
}

}  // namespace

#if M_TEST_SEAMS
void MSetApplicationsFolderForTests(MString const& folder) { ApplicationsFolder::Set(folder); }
#endif

MString MFile::GetSystemInstallationFile() {
  return MPathFormat<0>::AppendPath(SystemPath::Get(SystemPath::Data), MString("MInstallations.dat"));
}

bool MFile::IsSoftwareInstallationPath(MString const& folder) {
  return Exists(MPathFormat<0>::AppendPath(folder, MString("setup.state")));
}

MString MFile::GetSoftwareInstallationPath(MString const& name) {
  try {
    MString const path = FromRegistry(name);
    // An entry without an absolute folder would be looked for below the working folder.
    if (!path.IsEmpty() && path[0].code == '/' && IsSoftwareInstallationPath(path)) return path;
  } catch (MException&) {
    // A missing, unreadable or malformed registry is no error by itself.
  } catch (...) {
    // Anything else the registry step raises is dropped as well; the fixed places follow.
  }

  MString fixed = ApplicationsFolder::Get().IsEmpty() ? MString("/Applications") : ApplicationsFolder::Get();
  fixed << "/Quorvant/" << name;
  if (IsSoftwareInstallationPath(fixed)) return fixed;
  fixed.ReplaceAll(MString("Quorvant "), MString());
  if (IsSoftwareInstallationPath(fixed)) return fixed;

  MThrow(0, "Software installation has not been found. Please use the newest installer.");
}
