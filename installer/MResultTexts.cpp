/*
 * Builds the texts that tell a user how a run ended: the cause as it was given, an empty line,
 * then the outcome and, for a failed installation, what to do next. MFailureCauseOf finds the kind
 * of advice from the exception's message and the last write error, and MFailureText takes that
 * kind as why.
 */
#include "installer/MResultTexts.h"

#include <cerrno>

#include "core/MException.h"
#include "core/MLocale.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"

namespace {

// The message begins as the pattern does up to its first place.
bool BeginsAs(MString const& message, char const* pattern) {
  // Messages are compared in their translated form, so the pattern is translated first. In English
  // the place in "Invalid file name "{0}"." is at 19, so the 19 characters up to the opening quote
  // count and the name does not. A pattern without a place counts in full, though the message may
  // go on after it.
  MString const translated = MTranslated(pattern);
  int const place = translated.Search(MString("{0}"), 0);
  int const length = place < 0 ? translated.GetLength() : place;
  return message.GetLength() >= length && MLocale::CompareStrings(message, 0, translated, 0, length) == 0;
}

}  // namespace

// These patterns have to stay word for word what is thrown, or the cause falls to Other. The disk
// text alone is not enough: with EIO it gives Other, with ENOSPC or EDQUOT NoRoom.
MFailureCause MFailureCauseOf(MException const& e, int writeError) {
  // Names the installer's data may not hold, and data that end early.
  if (BeginsAs(e.message, "Invalid file name \"{0}\".") ||
      BeginsAs(e.message, "Could not read required data from stream."))
    return MFailureCause::DamagedInstaller;
  // The write that failed is the one the run ends with, and the disk said it is full.
  if (BeginsAs(e.message, "Error writing to file \"{0}\". Probably disk full.") &&
      (writeError == ENOSPC || writeError == EDQUOT))
    return MFailureCause::NoRoom;
  return MFailureCause::Other;
}

MString MFailureText(MFailedRun run, MString const& cause, bool nothingLeft, MString const& folder,
                     MString const& name, MFailureCause why, bool overEarlier) {
  MString text = cause;
  text << "\n\n";
  if (run == MFailedRun::Installation) {
    // Leftovers outrank the rest: with nothingLeft false, overEarlier changes nothing.
    char const* outcome = !nothingLeft ? "The installation has failed. Some of what it wrote could not be removed "
                                         "from {0}."
                          : overEarlier ? "The installation has failed, and the earlier installation in {0} is as it "
                                          "was."
                                        : "The installation has failed, and nothing of it is left on this computer.";
    char const* advice = why == MFailureCause::NoRoom
                             ? "Make room on the disk or choose another folder, then run the installer again."
                         : why == MFailureCause::DamagedInstaller
                             ? "The installer is damaged: please download it again, then run the new one."
                             : "Choose another folder or run the installer again.";
    text << MString(MStringFormatter(MTranslated(outcome)).arg(folder)) << " " << MTranslated(advice);
    return text;
  }
  char const* outcome = nullptr;
  if (name.IsEmpty())  // an entry without a name, refused for it
    outcome = nothingLeft ? "The update has not been installed, and the installation is as it was before it."
                          : "The update has not been installed. Some of what it wrote could not be removed from {0}.";
  else
    outcome = nothingLeft ? "The update \"{1}\" has not been installed, and the installation is as it was before it."
                          : "The update \"{1}\" has not been installed. Some of what it wrote could not be removed "
                            "from {0}.";
  // folder fills {0} and name {1}, so this order has to stay, even for texts that use only one of
  // them. why and overEarlier play no part for an update.
  text << MString(MStringFormatter(MTranslated(outcome)).arg(folder).arg(name));
  return text;
}

MString MUnfinishedText(MFailedRun run, MString const& cause, MString const& folder, MString const& name) {
  MString text = cause;
  text << "\n\n";
  char const* outcome =
      run == MFailedRun::Installation
          ? "The installation in {0} has taken effect, but its last steps failed. Run the installer again to finish "
            "them."
          : "The update \"{1}\" has taken effect in {0}, but its last steps failed. Run the update again to finish "
            "them.";
  // The installation's text has no {1}, so name may stay empty there.
  text << MString(MStringFormatter(MTranslated(outcome)).arg(folder).arg(name));
  return text;
}

MString MBackupLeftText(MString const& path) {
  return MStringFormatter(MTranslated("An old copy of a replaced file was left at \"{0}\"; the next run of the installer "
                                      "removes it."))
      .arg(path)
      .GetString();
}

MStringList MSkippedFilesLines(MStringList const& skipped) {
  MStringList lines;
  if (skipped.GetCount() == 0) return lines;
  // A success after Ignore is no success for those files: the user is told which they lack.
  lines.Add(MTranslated("These files were not installed, as you chose to ignore them:"));
  // With 25 skipped files this gives the sentence, 20 files and "and 5 more", 22 lines in all;
  // with exactly 20 the last line is left out.
  for (int i = 0; i < skipped.GetCount() && i < MShownSkippedFiles; ++i) lines.Add(skipped[i]);
  if (skipped.GetCount() > MShownSkippedFiles)
    lines.Add(MStringFormatter(MTranslated("and {0} more")).arg(skipped.GetCount() - MShownSkippedFiles).GetString());
  return lines;
}
