#include "installer/MWriteBehind.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "io/MFileStream.h"
#include "tests/support/MTempFolder.h"

namespace {

// Files of mixed sizes, each written from a block that came back from an earlier one: every file
// holds its own bytes, and no block kept from file to file is larger than the bound, so a deep
// queue keeps little memory however large the files before were.
TEST(WriteBehindTest, RecycledBlocksStaySmallAndEachFileGetsItsOwnBytes) {
  MTempFolder temp;
  std::vector<std::size_t> const sizes = {4096, 200000, 100, MWriteBehind::MaxKeptBlock + 1, MWriteBehind::MaxKeptBlock,
                                          0, 262144, 1, 70000};
  int const files = 3 * static_cast<int>(MWriteBehind::MaxQueuedFiles);
  MFileStream log;  // closed: no log
  {
    MWriteBehind behind(log);
    MWriteBehind::File file;
    for (int i = 0; i < files; ++i) {
      std::size_t const size = sizes[static_cast<std::size_t>(i) % sizes.size()];
      if (!file.target) file.target = std::make_unique<MFileStream>();
      file.target->Open(temp.M(std::to_string(i)), MSet<unsigned char>(OpenWrite | OpenCreate));
      char* data = file.Resize(size);
      if (size) std::memset(data, 'a' + i % 26, size);
      file = behind.QueueFile(std::move(file));
      ASSERT_LE(file.capacity, MWriteBehind::MaxKeptBlock) << "file " << i;
      ASSERT_EQ(file.size, 0u);
    }
    behind.Wait();
    EXPECT_FALSE(behind.HasFailed());
  }
  for (int i = 0; i < files; ++i) {
    std::size_t const size = sizes[static_cast<std::size_t>(i) % sizes.size()];
    ASSERT_EQ(temp.ReadFile(std::to_string(i)), std::string(size, static_cast<char>('a' + i % 26))) << "file " << i;
  }
}

}  // namespace
