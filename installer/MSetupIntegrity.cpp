// The integrity check of the installer's data and the "md5" tool that writes the integrity file.
#include <memory>
#include <vector>

#include "core/MGuard.h"
#include "core/MLocale.h"
#include "core/MTranslator.h"
#include "installer/MPrivateCopy.h"
#include "installer/MSetupApplication.h"
#include "io/MClipboard.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MMD5Stream.h"
#include "io/MWriteFailure.h"
#include "richtext/MContent.h"
#include "widgets/MEditTextDialog.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MProgressWindow.h"
#include "widgets/MStatic.h"

namespace {

constexpr int kBlockSize = 1048576;

// One bar from 0 to maximum, no cancel button, the default caption; shown at once.
std::unique_ptr<MProgressWindow> ShowProgress(char const* text, double maximum) {
  auto window = std::make_unique<MProgressWindow>(MContent(MTranslated(MString(text)), MContent::SingleLine), nullptr,
                                                  0.0, maximum, 0.0, 0, 1, MString());
  // Running text in its own letter case, as on the wizard's pages; the caption stays in capitals.
  for (MStatic* text : window->Lines) text->Flags.UpperCaseText = false;
  window->StatisticsStatic->Flags.UpperCaseText = false;
  window->CustomStatisticsStatic->Flags.UpperCaseText = false;
  window->Show();
  return window;
}

bool AskInstallAnyway(MString const& question) {
  return MShowYesNo(MContent(question, MContent::SingleLine), nullptr, 1);
}

}  // namespace

bool MCheckSetupDataFile(MFileStream& data, MString const* knownHash) {
  bool declined = false;
  MGuarded("No md5 is available.", [&] {
    MString integrityFile = data.GetPath();
    integrityFile << ".md5";
    MString expected;
    bool matches = false;
    MFileStream integrity;
    try {
      integrity.Open(integrityFile, MSet<unsigned char>(OpenRead | OpenNoLink));
      matches = true;
    } catch (MException&) {
      // A missing integrity file turns the check off; a link, FIFO or device standing there is
      // no integrity file and must neither hang the check nor silence it.
      if (!MFile::Exists(integrityFile)) throw;
    }
    if (matches && knownHash) {
      matches = MLocale::CompareStringsNoCS(*knownHash, integrity.ReadLine()) == 0;
    } else if (matches) {
      expected = integrity.ReadLine();
      // The open data file itself is hashed, at a position of its own: the payload is later read
      // from this same file, whatever stands at its path by then.
      MFileStream stream;
      stream.OpenDuplicate(data);
      std::unique_ptr<MProgressWindow> progress = ShowProgress("Checking installer integrity...",
                                                               static_cast<double>(stream.GetSize()));
      MMD5Stream md5;
      std::vector<char> buffer(kBlockSize);
      for (;;) {
        int const n = stream.Read(buffer.data(), kBlockSize);
        if (n <= 0) break;
        md5.Write(buffer.data(), n);
        progress->Set(static_cast<double>(stream.GetPosition()), 0);
      }
      progress->Hide();
      md5.Finalize();
      matches = MLocale::CompareStringsNoCS(md5.GetHash(), expected) == 0;
    }
    if (matches) return;
    declined = !AskInstallAnyway(MTranslated(MString(
        "We are very sorry, but the installer is corrupt. It is strongly recommended to download it again.\n\nDo you "
        "want to try to install the software anyway?")));
  });
  return !declined;
}

bool MOpenSetupDataFile(MString const& path, MFileStream& file) {
  file.Open(path, MSet<unsigned char>(OpenRead | OpenNoLink));
  if (!MPayloadNeedsPrivateCopy(file.GetDescriptor())) return MCheckSetupDataFile(file);
  // Whoever may write the file could change it between the check and the reads of the
  // installation: root checks and installs its own copy, which has no name and goes with the
  // process.
  MFileStream copy;
  MOpenInstallerTemporaryFile(copy);
  MString const hash = MCopyPayloadPrivately(file, copy, "Checking installer integrity...");
  if (!MCheckSetupDataFile(file, &hash)) return false;
  file.OpenDuplicate(copy);
  return true;
}

bool MSetupApplication::CheckParts() {
  int const count = setupMulti.GetPartCount();
  std::unique_ptr<MProgressWindow> progress = ShowProgress("Checking installer integrity...", count);
  MStringList corrupt;
  for (int i = 0; i < count; ++i) {
    bool good;
    if (MPayloadNeedsPrivateCopy(setupMulti.GetPartDescriptor(i))) {
      // As for a single data file: a part someone else may write is checked and read as a copy.
      MFileStream copy;
      MOpenInstallerTemporaryFile(copy);
      MWriteFailure::Clear();
      try {
        good = setupMulti.CopyAndTestPart(i, copy);
      } catch (MException& e) {
        // A part that cannot be read is the general failure; a copy that cannot be written is told.
        if (MWriteFailure::Last() != 0) throw MPrivateCopyFailure(e);
        throw;
      }
    } else {
      good = setupMulti.TestPart(i);
    }
    if (!good) corrupt.Add(setupMulti.GetPartPath(i));
    progress->Increase(1, 0);
  }
  progress->Hide();
  if (corrupt.GetCount() == 0) return true;
  MString question("We are very sorry, but following files are corrupt:\n ");
  question << corrupt.GetString(MString("\n"))
           << ("\nPlease check your internet connection and redownload the corrupt files again.Note that it is highly "
              "recommended to use a downloader application instead of your browser if you are using a problematic "
              "browser such as Safari.\n\nDo you want to try to install the software anyway?");
  return AskInstallAnyway(MTranslated(question));
}

void MSetupApplication::GenerateMD5() {
  try {
    console.WriteLine(MString("Generate MD5"));
    MString const file = parameters.GetCount() >= 2 ? parameters[1] : MString("setup.dat");
    console.WriteLine(file);
    MFileStream stream(file, OpenRead);
    console.WriteLine(MString("Processing..."));
    std::unique_ptr<MProgressWindow> progress = ShowProgress("Generating MD5...", 1);
    MMD5Stream md5;
    stream.CopyTo(md5);
    md5.Finalize();
    progress->Hide();
    MString const hash = md5.GetHash();
    MString line("Resulting hash: ");
    console.WriteLine(line << hash);
    MString integrityFile = file;
    stream.Open(integrityFile << ".md5", MSet<unsigned char>(OpenWrite | OpenCreate));
    stream.WriteLine(hash);
    stream.Close();
    MClipboard::Set(hash);
    // Shown for copying by hand; what the user does with it changes nothing.
    MString shown = hash;
    MShowEditText(MContent(MTranslated(MString("Resulting MD5 hash is")), MContent::SingleLine), shown, 1, nullptr,
                  MTranslated("MD5 hash"));
  } catch (MException& e) {
    MShowError(MContent(e.message, MContent::SingleLine), nullptr);
  }
}
