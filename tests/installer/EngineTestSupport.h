#pragma once

// Runs the processing engine in this process on the headless window system: a definition with
// its payload built in memory, a test window with the engine's four controls, HOME and the system
// folders in the test's temporary folder, and the retry question answered by the script.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PayloadTestSupport.h"
#include "SetupTestSupport.h"
#include "installer/MSetupProcessing.h"
#include "installer/MSetupTestSeam.h"
#include "io/MFileWriteTestSeam.h"
#include "io/MLargeResourceLibrary.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "tools/mkpayload/MPayloadWriter.h"
#include "widgets/MProgressBar.h"
#include "widgets/MStatic.h"

namespace enginetest {

using payloadtest::ArchiveStream;

inline int pauses = 0;
inline void CountPause(int) { ++pauses; }

// Every object below a folder: relative path -> "d" for a folder, else the file's bytes.
using Tree = std::map<std::string, std::string>;

inline Tree Snapshot(std::string const& folder) {
  Tree tree;
  if (!std::filesystem::exists(folder)) return tree;
  for (auto const& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::string const relative = std::filesystem::relative(entry.path(), folder).string();
    tree[relative] = entry.is_directory() ? "d" : ReadFileBytes(entry.path().string());
  }
  return tree;
}

class EngineFixture : public setuptest::SetupFixture {
protected:
  EngineFixture() {
    window.ControlType = MControlType::Window;
    window.Size = MVector2DT<int>(400, 200);
    window.VisibleRect = MRectT<int>(0, 0, 399, 199);
    system.CreateWindowControl(window, window.ID, 0, {0, 0}, window.Size, 0);
    window.Flags.HasSystemWindow = true;
    window.Flags.WindowInitialized = true;
    phase = new MStatic(&window, MString("phase"));
    object = new MStatic(&window, MString("object"));
    fileBar = new MProgressBar(&window, MString("file"));
    totalBar = new MProgressBar(&window, MString("total"));
    pauses = 0;
    MSetSetupSleepForTests(&CountPause);
  }
  ~EngineFixture() override {
    MSetSetupSleepForTests(nullptr);
    MSetFileWriteFailureForTests(nullptr);
  }

  // The test folder's "t" (where destinations go) as the definitions name it.
  std::string T() const { return temp.At("t"); }

  // Loads a definition whose "{T}" stands for T(), its files stored as payloadtest::BuildPayload
  // stores them.
  void Load(std::string xml, unsigned flags = 0) {
    for (std::size_t at; (at = xml.find("{T}")) != std::string::npos;) xml.replace(at, 3, T());
    MXmlItem header;
    payloadtest::ParseXml(xml, header);
    archive = std::make_unique<ArchiveStream>(payloadtest::BuildPayload(header, flags));
    library = std::make_unique<MLargeResourceLibrary>();
    library->Load(*archive);
  }

  MXmlItem& Definition() { return library->header; }

  // A new engine (which empties the log) running the definition.
  void Install() {
    engine = std::make_unique<MSetupProcessing>();
    engine->Process(&Definition(), library.get(), phase, object, fileBar, totalBar, 0);
  }
  void Uninstall() {
    engine = std::make_unique<MSetupProcessing>();
    engine->Process(&Definition(), nullptr, nullptr, nullptr, nullptr, totalBar, 1);
  }
  // The message of the MException the action throws; empty when it throws none.
  static std::string Thrown(std::function<void()> const& action) {
    try {
      action();
    } catch (MException const& e) {
      return Text(e.message);
    }
    return std::string();
  }

  std::string LogPath() const { return temp.At("home/Library/Application Support/Quorvant/InstallerLog.txt"); }
  // The log's lines with T() dropped, so "{T}/D" reads "/D".
  std::vector<std::string> Log() const {
    std::string text = temp.ReadFile("home/Library/Application Support/Quorvant/InstallerLog.txt");
    for (std::size_t at; (at = text.find(T())) != std::string::npos;) text.erase(at, T().size());
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start) + "(no line feed)");
    return lines;
  }
  bool Logged(std::string const& line) const {
    for (std::string const& l : Log())
      if (l == line) return true;
    return false;
  }
  std::string ObjectText() const { return Text(object->GetContent().GetText()); }

  static std::string Narrow(MString const& s) {
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i) out.push_back(static_cast<char>(s[i].code & 0xFF));
    return out;
  }

  MControl window{nullptr, MString("w")};
  MStatic* phase = nullptr;
  MStatic* object = nullptr;
  MProgressBar* fileBar = nullptr;
  MProgressBar* totalBar = nullptr;
  std::unique_ptr<ArchiveStream> archive;
  std::unique_ptr<MLargeResourceLibrary> library;
  std::unique_ptr<MSetupProcessing> engine;
};

}  // namespace enginetest
