// What a failed run advises: room only when the disk said it was full, a new download when the
// installer's own data are damaged, else to choose again.
#include <gtest/gtest.h>

#include <cerrno>

#include "core/MException.h"
#include "installer/MResultTexts.h"
#include "tests/support/MTestText.h"

namespace {

TEST(ResultTextsTest, TheAdviceFitsTheCause) {
  char const* const write = "Error writing to file \"/A/f03.bin\". Probably disk full.";
  struct Row {
    char const* message;
    int writeError;
    MFailureCause cause;
    char const* advice;
  } const rows[] = {
      {write, ENOSPC, MFailureCause::NoRoom,
       "Make room on the disk or choose another folder, then run the installer again."},
      {write, EDQUOT, MFailureCause::NoRoom,
       "Make room on the disk or choose another folder, then run the installer again."},
      {write, EIO, MFailureCause::Other, "Choose another folder or run the installer again."},
      {write, 0, MFailureCause::Other, "Choose another folder or run the installer again."},
      // A full disk earlier in the run does not make another failure one of room.
      {"Could not read required data from stream.", ENOSPC, MFailureCause::DamagedInstaller,
       "The installer is damaged: please download it again, then run the new one."},
      {"Invalid file name \"../x\".", 0, MFailureCause::DamagedInstaller,
       "The installer is damaged: please download it again, then run the new one."},
      {"File \"/A/a.txt\" could not be created. Make sure there is no write-protected file already existing.", ENOSPC,
       MFailureCause::Other, "Choose another folder or run the installer again."},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(std::string(row.message) + " " + std::to_string(row.writeError));
    MException const e(MString(), MString(row.message), 256);
    MFailureCause const cause = MFailureCauseOf(e, row.writeError);
    EXPECT_EQ(cause, row.cause);
    EXPECT_EQ(Text(MFailureText(MFailedRun::Installation, e.message, true, MString("/A"), MString(), cause)),
              std::string(row.message) + "\n\nThe installation has failed, and nothing of it is left on this computer. " +
                  row.advice);
  }
}

}  // namespace
