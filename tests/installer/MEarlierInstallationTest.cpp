// The earlier-record check under a short memory: a record it cannot afford is not taken in, and
// no shortage of memory leaves it as an exception.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "installer/MEarlierInstallation.h"
#include "io/MXmlItem.h"
#include "tests/support/MChildProcess.h"
#include "tests/support/MTempFolder.h"

namespace {

TEST(EarlierInstallationTest, AShortMemoryIsNeverAnExceptionOfTheCheck) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the record to another user";
  if (!MAddressSpaceCapWorks) GTEST_SKIP() << "the sanitizers reserve the address space";
  constexpr uid_t Nobody = 65534;
  MTempFolder temp;
  // The user's own record in the user's own folder: a user's run takes it in on its writers alone.
  std::string record = "<setup name=\"Demo Product\"><files enabled=\"1\" currentpath=\"/nowhere\">";
  for (int i = 0; i < 100000; ++i) record += "<file name=\"f" + std::to_string(i) + "\" op=\"create\"/>";
  record += "</files></setup>";
  temp.WriteFile("d/setup.state", record);
  ASSERT_EQ(chmod(temp.At("").c_str(), 0755), 0);
  for (char const* path : {"d", "d/setup.state"}) ASSERT_EQ(lchown(temp.At(path).c_str(), Nobody, Nobody), 0);
  MXmlItem current;
  current.SetName(MString("setup"));
  current.SetAttribute(MString("name"), MString("Demo Product"));
  MString const folder = temp.M("d");

  // Extra address space the check may take, and whether every block left is taken first; the
  // last is enough for the whole record.
  struct Cap {
    std::size_t bytes;
    bool hog;
    bool takenIn;
  } const caps[] = {{1u << 20, true, false},
                    {1u << 20, false, false},
                    {8u << 20, false, false},
                    {32u << 20, false, false},
                    {1u << 30, false, true}};
  for (Cap const& cap : caps) {
    std::string const result = MRunInChild(
        [&]() -> std::string {
          if (seteuid(Nobody) != 0) return "seteuid failed";
          std::string caught = MCapAddressSpace(cap.bytes);
          if (!caught.empty()) return caught;
          bool taken = false, escaped = false;
          {
            std::optional<MMemoryHog> hog;
            if (cap.hog) hog.emplace();
            try {
              taken = MEarlierInstallation::ReadOwnRecord(current, folder, [](MString const&) {}) != nullptr;
            } catch (std::bad_alloc&) {
              escaped = true;
            }
          }
          if (escaped) return "std::bad_alloc left the check";
          if (cap.takenIn && !taken) return "not taken in with room enough";
          return std::string();
        });
    EXPECT_EQ(result, "") << cap.bytes << (cap.hog ? " with every block taken" : "");
  }
}

}  // namespace
