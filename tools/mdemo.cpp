// Console demo of the framework until the installer's windows exist: it walks the install road
// without a GUI. It detects the processor and picks the kernel build, writes a small payload
// archive ("setup.dat") with its MD5 file, verifies the archive against that file, opens it as a
// large resource library and copies every file it names into an installation folder, then checks
// each copy against its source. Everything happens in a fresh folder under /tmp.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/MException.h"
#include "core/MLocale.h"
#include "core/MStringFormatter.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MLargeResourceLibrary.h"
#include "io/MMD5Stream.h"
#include "io/MPathFormat.h"
#include "io/MXmlItem.h"
#include "kernels/MSystemInformation.h"
#include "kernels/mkCpu.h"
#include "kernels/mksWindow.h"
#include "tools/mkpayload/MPayloadWriter.h"

namespace {

std::string Utf8(MString const& text) {
  MCHARBuffer const bytes = text.GetUTF8(false);
  return std::string(bytes.GetPointer() ? bytes.GetPointer() : "", static_cast<std::size_t>(bytes.GetSize()));
}

MString Text(char const* utf8) {
  MString s;
  s.SetUTF8(utf8);
  return s;
}

MString StreamMD5(MFileStream& file) {
  file.Seek(0, MStream::Begin);
  MMD5Stream md5;
  file.CopyTo(md5);
  md5.Finalize();
  return md5.GetHash();
}

MString FileMD5(MString const& path) {
  MFileStream file(path, MSet<unsigned char>(OpenRead));
  return StreamMD5(file);
}

long long FileSize(MString const& path) {
  MFileStream file(path, MSet<unsigned char>(OpenRead));
  return file.GetSize();
}

bool SameDigest(MString const& a, MString const& b) { return MLocale::CompareStringsNoCS(a, b) == 0; }

void WriteFile(MString const& path, std::string const& bytes) {
  MFileStream file(path, MSet<unsigned char>(OpenWrite | OpenCreate));
  file.Write(bytes.data(), static_cast<int>(bytes.size()));
}

// The product's files: a text, a larger generated sample file and a preset file.
std::vector<std::pair<char const*, std::string>> ProductFiles() {
  std::string samples;
  samples.reserve(1 << 20);
  unsigned state = 12345;
  for (int i = 0; i < (1 << 20); ++i) {
    state = state * 214013u + 2531011u;
    samples.push_back(static_cast<char>((state >> 16) & 0x3f));
  }
  return {
      {"Readme.txt", "Quorvant Demo Synth\nThank you for installing.\n"},
      {"Samples.bin", samples},
      {"Factory presets.xml",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<presets>\n\t<preset name=\"Init\"/>\n</presets>\n"},
  };
}

int Run() {
  MSystemInformation::DetectCPU();
  int const cpuStatus = mkStaticInit();
  static char const* const builds[] = {"SSE2 (no SSE2 found)", "SSE2", "SSSE3", "SSE4.1"};
  std::printf("Processor: SSE2 %s, SSSE3 %s, SSE4.1 %s; kernel build: %s (status %d)\n",
              MSystemInformation::SSE2Available ? "yes" : "no", MSystemInformation::SSSE3Available ? "yes" : "no",
              MSystemInformation::SSE41Available ? "yes" : "no", builds[mkJumpIndexForMergedLibs & 3], cpuStatus);

  float window[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  mksWinHann_32f_I(window, 8);
  std::printf("Hann window of 8:");
  for (float w : window) std::printf(" %.4f", w);
  std::printf("\n");

  char folderTemplate[] = "/tmp/quorvant-demo-XXXXXX";
  if (!mkdtemp(folderTemplate)) {
    std::perror("mkdtemp");
    return 1;
  }
  MString const root = Text(folderTemplate);
  MString const source = MPathFormat<0>::AppendPath(root, MString("product"));
  MString const bundle = MPathFormat<0>::AppendPath(root, MString("setup.app/Contents/Resources"));
  MString const installed = MPathFormat<0>::AppendPath(root, MString("Applications/Quorvant Demo Synth"));
  MFile::CreatePath(source);
  MFile::CreatePath(bundle);
  MFile::CreatePath(installed);

  // The setup definition names every file; the writer fills in where each one lies.
  MXmlItem header;
  header.SetName(MString("setup"));
  header.SetAttribute(MString("name"), MString("Quorvant Demo Synth"));
  MXmlItem* files = new MXmlItem(header, MString("files"));
  MString const archivePath = MPathFormat<0>::AppendPath(bundle, MString("setup.dat"));
  {
    MFileStream archive(archivePath, MSet<unsigned char>(OpenWrite | OpenCreate));
    MPayloadWriter writer(archive, 3);  // each file and the header zlib-compressed
    for (auto const& [name, bytes] : ProductFiles()) {
      MString const path = MPathFormat<0>::AppendPath(source, Text(name));
      WriteFile(path, bytes);
      MXmlItem* file = new MXmlItem(*files, MString("file"));
      file->SetAttribute(MString("name"), Text(name));
      MFileStream content(path, MSet<unsigned char>(OpenRead));
      writer.AddFile(*file, content);
    }
    writer.Finish(header);
  }
  MString const digest = FileMD5(archivePath);
  MString md5Path = archivePath;
  md5Path << ".md5";
  WriteFile(md5Path, Utf8(digest) + "\n");
  std::printf("Wrote %s (MD5 %s)\n", Utf8(archivePath).c_str(), Utf8(digest).c_str());

  // The installer's road: verify against the .md5 file, open the archive, copy every file.
  // The archive is opened once: what is verified is what is read, whatever the path names later.
  MFileStream md5File(md5Path, MSet<unsigned char>(OpenRead));
  MString const expected = md5File.ReadLine();
  MLargeResourceLibrary library;
  library.file.Open(archivePath, MSet<unsigned char>(OpenRead));
  if (!SameDigest(expected, StreamMD5(library.file))) {
    std::printf("The data file does not match its MD5 file.\n");
    return 1;
  }
  std::printf("Data file verified against setup.dat.md5\n");
  library.Load(library.file);
  MXmlItem* list = library.header.GetExistingSubItemOrException(MString("files"));
  MXmlItem::Iterator it;
  it.Reset(*list, MString("file"));
  int count = 0;
  while (MXmlItem* file = it.GetNext()) {
    MString const name = file->GetAttribute(MString("name"), MString());
    // Names come from the payload: nothing is written outside the installation folder.
    if (!MFile::IsValidStoredName(name)) {
      std::printf("The payload names a file outside the installation folder.\n");
      return 1;
    }
    MString const target = MPathFormat<0>::AppendPath(installed, name);
    MLargeResourceLibraryStream* window = library.GetFile(*file, 0);
    {
      MFileStream out(target, MSet<unsigned char>(OpenWrite | OpenCreate));
      window->CopyTo(out);
    }
    library.ReleaseFile(*file, window);
    bool const same = SameDigest(FileMD5(target), FileMD5(MPathFormat<0>::AppendPath(source, name)));
    std::printf("  installed %-22s %10s  %s\n", Utf8(name).c_str(),
                Utf8(MPathFormat<0>::GetSizeString(FileSize(target))).c_str(), same ? "identical" : "DIFFERS");
    if (!same) return 1;
    ++count;
  }
  std::printf("Installed %d files into %s\n", count, Utf8(installed).c_str());
  MFile::Delete(root);
  return 0;
}

}  // namespace

int main() {
  std::puts("Quorvant framework demo (console; the installer's windows are not built yet)");
  try {
    return Run();
  } catch (MException const& e) {
    std::fprintf(stderr, "Error: %s\n", Utf8(e.message).c_str());
    return 1;
  }
}
