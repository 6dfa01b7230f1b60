#include "installer/MResultTexts.h"

#include "core/MStringFormatter.h"
#include "core/MTranslator.h"

MString MFailureText(MFailedRun run, MString const& cause, bool nothingLeft, MString const& folder,
                     MString const& name) {
  char const* outcome = nullptr;
  if (run == MFailedRun::Installation)
    outcome = nothingLeft ? "The installation has failed, and nothing of it is left on this computer. Make room on "
                            "the disk or choose another folder, then run the installer again."
                          : "The installation has failed. Some of what it wrote could not be removed from {0}. Make "
                            "room on the disk or choose another folder, then run the installer again.";
  else if (name.IsEmpty())  // an entry without a name, refused for it
    outcome = nothingLeft ? "The update has not been installed, and the installation is as it was before it."
                          : "The update has not been installed. Some of what it wrote could not be removed from {0}.";
  else
    outcome = nothingLeft ? "The update \"{1}\" has not been installed, and the installation is as it was before it."
                          : "The update \"{1}\" has not been installed. Some of what it wrote could not be removed "
                            "from {0}.";
  MString text = cause;
  text << "\n\n" << MString(MStringFormatter(MTranslated(outcome)).arg(folder).arg(name));
  return text;
}

MStringList MSkippedFilesLines(MStringList const& skipped) {
  MStringList lines;
  if (skipped.GetCount() == 0) return lines;
  // A success after Ignore is no success for those files: the user is told which they lack.
  lines.Add(MTranslated("These files were not installed, as you chose to ignore them:"));
  for (int i = 0; i < skipped.GetCount() && i < MShownSkippedFiles; ++i) lines.Add(skipped[i]);
  if (skipped.GetCount() > MShownSkippedFiles)
    lines.Add(MStringFormatter(MTranslated("and {0} more")).arg(skipped.GetCount() - MShownSkippedFiles).GetString());
  return lines;
}
