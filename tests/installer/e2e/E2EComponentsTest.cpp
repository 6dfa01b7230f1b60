// The setup type and the components chosen through the program's own windows: what the saved
// setup.state says of every "files" and "copy" element, and which files are installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "E2EHarness.h"
#include "io/MMD5Stream.h"
#include "io/MXmlItem.h"
#include "tests/installer/PayloadTestSupport.h"
#include "tests/support/MTestText.h"

namespace {

// The chain runs from a generated definition to a packed bundle, a scripted walk through the
// windows, and then two independent checks: the flags in the saved state and the files on disk.
TEST(E2EComponentsTest, TheChosenConfigurationAndRowsDecideWhatIsInstalled) {
  std::string const reason = e2e::Harness::Unavailable();
  if (!reason.empty()) GTEST_SKIP() << reason;
  MTempFolder temp;
  e2e::Harness harness(temp);
  std::string const bundle = harness.MakeBundle("/Applications", "setup", M_SETUP_PROGRAM);

  // Nine optional groups: "lite" presets p0 to p5, the fourth row (p3, with a nameless copy)
  // is unticked by hand; then a required group and one for another platform.
  std::string xml =
      R"(<setup name="Demo Product"><directory id="destination" name="Folder" default="{programfiles}/Demo" path="/Applications/Demo"/>)"
      R"(<configuration name="Full" id="full">Everything.</configuration>)"
      R"(<configuration name="Lite" id="lite" setup="1">The essentials.</configuration>)";
  // The index alone decides each group's shape. For i = 3 it yields tag p3, configurations
  // "full,lite", a file p3.txt and the nested copy p3copy; for i = 6 it yields "full" only and no
  // copy, so choosing lite leaves p6 off.
  for (int i = 0; i < 9; ++i) {
    std::string const n = std::to_string(i);
    xml += "<files tag=\"p" + n + "\" name=\"Part " + n + "\" destination=\"{destination}\" configurations=\"" +
           (i < 6 ? "full,lite" : "full") + "\">Part number " + n + ".<file name=\"p" + n +
           ".txt\" op=\"create\" content=\"" + n + "\"/>" +
           (i == 3 ? "<copy tag=\"p3copy\" destination=\"{destination}/copy\"/>" : "") + "</files>";
  }
  // These two come after the nine parts, so the row index the script clicks still matches the part
  // number.
  xml += R"(<files tag="core" name="Core" required="1" destination="{destination}"><file name="core.txt" op="create" content="c"/></files>)"
         R"(<files tag="foreign" name="Foreign" mac="0" destination="{destination}"><file name="foreign.txt" op="create" content="f"/></files>)"
         R"(<onsuccess><info type="success"/></onsuccess></setup>)";
  MXmlItem header;
  payloadtest::ParseXml(xml, header);
  std::string const data = payloadtest::BuildPayload(header);
  temp.WriteFile("root" + bundle + "/Contents/Resources/setup.dat", data);
  // The digest is taken over the same bytes written to setup.dat, so any change to the payload has
  // to happen before this point.
  temp.WriteFile("root" + bundle + "/Contents/Resources/setup.dat.md5",
                 Text(MMD5Stream::Get(data.data(), static_cast<int>(data.size()))) + "\n");

  std::string const wizard = "window Demo Product installer @ ";
  // Rules are numbered from 1 in the order written: lite is rule 1, the first Next rule 2 and the
  // clickcheck rule 3, the number the transcript check below looks for. Adding a rule ahead of it
  // shifts that number. The row is counted from zero, so 3 means p3.
  temp.WriteFile("script", e2e::ScriptHead(temp.At("transcript")) + wizard +
                               "configuration | click | lite\n" + wizard + "configuration | click | Next\n" + wizard +
                               "components | clickcheck | componentpanel | 3\n" + wizard +
                               "components | click | Next\n" + wizard + "directories | click | Next\n" + wizard +
                               "onsuccess | click | Exit\n");
  e2e::Result const r = harness.Run(
      bundle + "/Contents/MacOS/setup.bin", {"root"},
      {"PATH=/usr/bin:/bin", "HOME=/Users/tester", "PKEXEC_UID=4321", "MSETUP_SCRIPT=" + temp.At("script")}, 20000);
  // A run that ends before writing a transcript gives empty text here, so the status assertion
  // still reports its errors.
  std::string const transcript = temp.Present("transcript") ? temp.ReadFile("transcript") : std::string();
  ASSERT_EQ(r.status, 0) << r.errors << transcript;
  EXPECT_NE(transcript.find("rule 3 clickcheck componentpanel"), std::string::npos) << transcript;

  MXmlItem state;
  state.Load(temp.M("root/Applications/Demo/setup.state"));
  // Both element kinds are gathered into one list and the first match on the tag wins, so tags
  // must be unique across them. The two fallback texts tell a missing attribute from a missing
  // element when a comparison fails.
  auto enabled = [&](std::string const& tag) {
    MPointerList<MXmlItem> items;
    state.GetListOfSubItemsAnyLevel(MString("files"), items);
    state.GetListOfSubItemsAnyLevel(MString("copy"), items);
    for (int i = 0; i < items.GetCount(); ++i)
      if (Text(items[i]->GetAttribute(MString("tag"), MString())) == tag)
        return Text(items[i]->GetAttribute(MString("enabled"), MString("(absent)")));
    return std::string("(no element)");
  };
  // Unticking p3 must also turn off its nested copy, hence "0" for p3copy and no copy/p3.txt.
  struct Expected {
    char const* tag;
    char const* enabled;
    char const* file;  // installed exactly when enabled
  } const expected[] = {
      {"p0", "1", "p0.txt"},        {"p1", "1", "p1.txt"}, {"p2", "1", "p2.txt"},
      {"p3", "0", "p3.txt"},        {"p3copy", "0", "copy/p3.txt"},
      {"p4", "1", "p4.txt"},        {"p5", "1", "p5.txt"}, {"p6", "0", "p6.txt"},
      {"p7", "0", "p7.txt"},        {"p8", "0", "p8.txt"}, {"core", "1", "core.txt"},
      {"foreign", "0", "foreign.txt"},
  };
  for (Expected const& e : expected) {
    EXPECT_EQ(enabled(e.tag), e.enabled) << e.tag;
    // The comparison works both ways: core.txt has to exist, and p6.txt must not.
    EXPECT_EQ(temp.Present(std::string("root/Applications/Demo/") + e.file), std::string(e.enabled) == "1") << e.file;
  }
}

}  // namespace
