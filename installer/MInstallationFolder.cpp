#include "installer/MInstallationFolder.h"

#include <string>
#include <vector>

#include "core/MException.h"
#include "io/MFile.h"
#include "io/MPathSteps.h"

namespace {

bool IsBlank(std::string const& name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) > 32) return false;
  return true;
}

// The folder's steps below the root as the system reaches it, after the correction of the text;
// false when the text names none.
bool Steps(MString const& text, std::vector<std::string>& steps) {
  return MNormalPathSteps(MFile::GetCorrectPath(text), steps);
}

// The folder as the system reaches it; empty when the text names none.
std::string Normalized(MString const& text) {
  std::vector<std::string> steps;
  if (!Steps(text, steps)) return std::string();
  std::string folder;
  for (auto const& step : steps) folder += "/" + step;
  return folder.empty() ? std::string("/") : folder;
}

}  // namespace

bool MIsRefusedInstallationFolder(MString const& text) {
  MString trimmed(text);
  trimmed.CutOff();
  // The correction reads an empty text as the root and a blank one as a folder beside the
  // installer: neither is a folder the user chose.
  if (trimmed.IsEmpty()) return true;
  std::vector<std::string> steps;
  if (!Steps(text, steps) || steps.empty()) return true;
  for (auto const& step : steps)
    if (IsBlank(step)) return true;
  return false;
}

MString MEarlierInstallationFolder(MString const& product, MString const& folder) {
  MString earlier;
  try {
    earlier = MFile::GetSoftwareInstallationPath(product);
  } catch (MException&) {
    return MString();  // not installed before
  }
  return Normalized(earlier) == Normalized(folder) ? MString() : earlier;
}
