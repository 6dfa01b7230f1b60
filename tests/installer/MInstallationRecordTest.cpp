#include "installer/MInstallationRecord.h"

#include <gtest/gtest.h>

#include <string>

#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "tests/io/IOTestSupport.h"

// The record of a product in the root folder is no "//setup.state", in either form.
TEST(InstallationRecordTest, TheRecordLiesInItsFolder) {
  for (std::string const folder : {"/Applications/Demo", "/"}) {
    std::string const expected = (folder == "/" ? "" : folder) + "/setup.state";
    EXPECT_EQ(MInstallationRecord::PathIn(folder), expected);
    EXPECT_EQ(Narrow(MInstallationRecord::PathIn(MString(folder))), expected);
  }
}

// A record past the bound is refused before any of it is read, saying why (naming the record
// where its path is given); one within it loads, compressed or plain.
TEST(InstallationRecordTest, ARecordPastTheBoundIsRefusedUnread) {
  MMemoryStream large(static_cast<int>(MInstallationRecord::MaxSize + 1));
  MXmlItem refused;
  ExpectMException([&] { MInstallationRecord::Load(refused, large); },
                   "The record of the installation is larger than a record can be (32 MB at most), so it was not "
                   "read.",
                   0);
  ExpectMException([&] { MInstallationRecord::Load(refused, large, MString("/Applications/Demo/setup.state")); },
                   "The record of the installation, /Applications/Demo/setup.state, is larger than a record can be "
                   "(32 MB at most), so it was not read.",
                   0);
  EXPECT_EQ(large.GetPosition(), 0);

  MXmlItem record;
  record.SetName(MString("setup"));
  record.SetAttribute(MString("name"), MString("Demo"));
  for (bool const compressed : {false, true}) {
    MMemoryStream stream;
    if (compressed)
      record.SaveCompressed(stream, MString("utf-8"));
    else
      record.Save(stream, 0, MString("utf-8"));
    stream.Seek(0, MStream::Begin);
    MXmlItem loaded;
    MInstallationRecord::Load(loaded, stream);
    EXPECT_TRUE(loaded.IsNamed(MString("setup"))) << compressed;
    EXPECT_EQ(Narrow(loaded.GetAttribute(MString("name"), MString())), "Demo") << compressed;
  }
}
