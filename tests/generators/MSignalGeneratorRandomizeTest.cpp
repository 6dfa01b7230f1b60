/*
 * Checks what PresetManager.Randomize does to a generator when its candidates come from a preset
 * file written into a sandbox folder. The fixture names a module and publishes it through
 * MApplicationInstance, and each test writes its XML under that module's folder before it calls
 * Randomize, whose result here is the number of candidates. The effect is then read from the
 * generator's saved text or from its fields.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/MRand.h"
#include "generators/MSignalGenerator.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "io/MXmlItem.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/MSandboxFolder.h"

namespace {

class SignalGeneratorRandomizeTest : public SandboxFolderTest {
protected:
  void SetUp() override {
    SandboxFolderTest::SetUp();
    randomizeModule_.name = "synth";
    MApplicationInstance = &randomizeModule_;
  }
  void TearDown() override {
    // The global pointer is cleared while the module still exists; the module is a member and dies
    // with the fixture.
    MApplicationInstance = nullptr;
    SandboxFolderTest::TearDown();
  }
  static std::string SavedGenerator(MSignalGenerator& g) {
    MXmlItem item;
    item.SetName(MString("g"));
    g.Save(item);
    return presettest::Compact(item);
  }

  MModule randomizeModule_;
};

// A single candidate loads nothing, so what changes the generator is its own randomisation. Any
// value but 0 allows it, "256" too.
TEST_F(SignalGeneratorRandomizeTest, AllowPostProcessingDecidesWhetherTheGeneratorRandomizesItself) {
  struct Row {
    char const* allow;  // null: absent
    bool randomized;
  };
  Row const rows[] = {{"0", false}, {"256", true}, {nullptr, true}};
  for (Row const& row : rows) {
    std::string const attribute = row.allow ? std::string(" AllowPostProcessing=\"") + row.allow + "\"" : "";
    WriteFile(std::string(UserData) + "/synth/MSignalGeneratorpresets.xml",
              "<MSignalGeneratorpresets><Directory Name=\"Randomizer\"><Directory Name=\"only\"" + attribute +
                  "><preset name=\"a\" value=\"2\"/></Directory></Directory></MSignalGeneratorpresets>");
    auto g = std::make_unique<MSignalGenerator>();
    g->Mode = MSignalGeneratorMode::Harmonics;
    g->Actualise();
    std::string const before = SavedGenerator(*g);
    // A fixed seed gives each row the same random numbers, so the rows differ by the attribute
    // alone.
    MRand::Global = 11;
    EXPECT_EQ(g->PresetManager.Randomize(), 1);
    EXPECT_EQ(SavedGenerator(*g) != before, row.randomized) << (row.allow ? row.allow : "absent");
  }
}

TEST_F(SignalGeneratorRandomizeTest, TheMixLoadsThroughTheGeneratorsStorage) {
  WriteFile(std::string(UserData) + "/synth/MSignalGeneratorpresets.xml",
            "<MSignalGeneratorpresets><preset name=\"a\" value=\"2\"/><preset name=\"b\" value=\"2\"/>"
            "</MSignalGeneratorpresets>");
  auto g = std::make_unique<MSignalGenerator>();
  g->PresetManager.State->CurrentPresetID = MString("old");
  MRand::Global = 5;
  EXPECT_EQ(g->PresetManager.Randomize(), 2);
  // Both presets hold 2, so the result does not depend on how they are weighted; a new generator
  // starts at 5.
  EXPECT_EQ(g->Value, 2.0);
  EXPECT_TRUE(g->PresetManager.State->CurrentPresetID.IsEmpty());
}

}  // namespace
