#pragma once

// Pages of a test chain for the setup wizard: they answer from a table and record their calls;
// and a payload library built in memory from a definition.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/MError.h"
#include "installer/MInfoSetupPage.h"
#include "installer/MProcessingSetupPage.h"
#include "installer/MSetupPage.h"
#include "installer/MSetupWindow.h"
#include "io/MLargeResourceLibrary.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "tests/installer/PayloadTestSupport.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"
#include "tools/mkpayload/MPayloadWriter.h"

namespace wizardtest {

// The first control of the tree with the id, depth first.
inline MControl* FindControl(MControl& root, char const* id) {
  if (Text(root.ID) == id) return &root;
  for (int i = 0; i < root.Children.GetCount(); ++i)
    if (MControl* found = FindControl(*root.Children[i], id)) return found;
  return nullptr;
}

using Calls = std::vector<std::string>;

// How a test page answers; "throw" fields raise an MException with the page id as message.
struct Answers {
  bool skipForward = false;
  bool skipBackward = false;
  bool next = true, prev = true, exit = true;  // availability
  bool doNext = true, doPrev = true;
  bool throwInDo = false, throwInDoNext = false, throwInDoPrev = false, throwInDoExit = false;
};

class TestPage : public MSetupPage {
public:
  TestPage(MControl* parent, MString const& id, Answers answers, Calls& calls)
      : MSetupPage(parent, id), answers_(answers), calls_(calls) {}
  bool Do(int backwards) override {
    Record(backwards ? "Do(1)" : "Do(0)");
    if (answers_.throwInDo) Throw();
    return backwards ? answers_.skipBackward : answers_.skipForward;
  }
  void RunPage() override { Record("RunPage"); }
  bool IsNextAvailable() override { return answers_.next; }
  bool IsPrevAvailable() override { return answers_.prev; }
  bool IsExitAvailable() override { return answers_.exit; }
  bool DoNext() override {
    Record("DoNext");
    if (answers_.throwInDoNext) Throw();
    return answers_.doNext;
  }
  bool DoPrev() override {
    Record("DoPrev");
    if (answers_.throwInDoPrev) Throw();
    return answers_.doPrev;
  }
  void DoExit() override {
    Record("DoExit");
    if (answers_.throwInDoExit) Throw();
  }

private:
  void Record(char const* call) { calls_.push_back(Text(ID) + "." + call); }
  [[noreturn]] void Throw() { MThrow(0, "{0} failed", ID); }
  Answers answers_;
  Calls& calls_;
};

// Chain pages "p0", "p1", ... with the given answers; the result pages are test pages too.
class TestFactory : public MSetupWindow::PageFactory {
public:
  TestFactory(std::vector<Answers> chain, Calls& calls) : chain_(std::move(chain)), calls_(calls) {}
  void CreateChainPages(MSetupWindow& window) const override {
    for (std::size_t i = 0; i < chain_.size(); ++i)
      window.pages.Add(new TestPage(&window, Utf8("p" + std::to_string(i)), chain_[i], calls_));
  }
  MSetupPage* CreateResultPage(MSetupWindow& window, MString const& id, MXmlItem*) const override {
    return new TestPage(&window, id, result, calls_);
  }
  Answers result;

private:
  std::vector<Answers> chain_;
  Calls& calls_;
};

// One page under test between the welcome page (when the definition has "onstart") and the
// success page: the definition reaches that page as written, with no other page deciding what is
// enabled.
class SinglePageChain : public MSetupWindow::PageFactory {
public:
  explicit SinglePageChain(std::function<MSetupPage*(MSetupWindow&)> page) : page_(std::move(page)) {}
  void CreateChainPages(MSetupWindow& window) const override {
    MXmlItem& root = window.GetDefinition();
    if (MXmlItem* item = root.GetExistingSubItem(MString("onstart")))
      window.pages.Add(new MInfoSetupPage(&window, MString("onstart"), item, 0));
    window.pages.Add(page_(window));
    auto* success = new MInfoSetupPage(&window, MString("onsuccess"), root.GetExistingSubItem(MString("onsuccess")), 0);
    success->finalPage = 1;
    window.pages.Add(success);
  }

private:
  std::function<MSetupPage*(MSetupWindow&)> page_;
};

// The pages that install and nothing the user chooses on: the processing page in the single-page
// chain. The definition's "directory" and "files" items count as the choice pages would have left
// them.
class InstallingFactory : public SinglePageChain {
public:
  InstallingFactory()
      : SinglePageChain([](MSetupWindow& window) { return new MProcessingSetupPage(&window, MString("processing")); }) {}
};

// A payload whose header is the definition; each entry of files is stored for the root's
// sub-item of that name. The library reads from archive, which must outlive it.
inline void LoadPayload(std::string const& xml, std::map<std::string, std::string> const& files,
                        std::unique_ptr<MMemoryStream>& archive, std::unique_ptr<MLargeResourceLibrary>& library) {
  MXmlItem header;
  payloadtest::ParseXml(xml, header);
  MMemoryStream out;
  MPayloadWriter writer(out, 0);
  for (auto const& [name, bytes] : files) {
    MMemoryStream content;
    payloadtest::Fill(content, bytes);
    writer.AddFile(*header.GetExistingSubItem(Utf8(name)), content);
  }
  writer.Finish(header);
  archive = std::make_unique<MMemoryStream>();
  archive->Write(out.GetBuffer().GetBytes(), static_cast<int>(out.GetSize()));
  archive->Seek(0, MStream::Begin);
  library = std::make_unique<MLargeResourceLibrary>();
  library->Load(*archive);
}

}  // namespace wizardtest
