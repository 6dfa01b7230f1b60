#include <gtest/gtest.h>

#include <cstring>

#include "core/MBuffer.h"

TEST(MBufferTest, CopiesShareUntilWritten) {
  MCHARBuffer a;
  a.Allocate(3);
  std::memcpy(a.GetWritablePointer(), "abc", 3);
  MCHARBuffer b = a;
  EXPECT_EQ(a.GetReferenceCount(), 2);
  EXPECT_EQ(b.GetPointer(), a.GetPointer());
  b.GetWritablePointer()[0] = 'X';
  EXPECT_EQ(std::string(a.GetPointer(), 3), "abc");
  EXPECT_EQ(std::string(b.GetPointer(), 3), "Xbc");
  EXPECT_EQ(a.GetReferenceCount(), 1);
}

TEST(MBufferTest, AttachedBytesAreAViewAndCopiesOwnTheirs) {
  static char text[] = "view";
  MCHARBuffer view;
  view.Attach(text, 4);
  EXPECT_EQ(view.GetPointer(), text);
  MCHARBuffer copy = view;
  copy.GetWritablePointer()[0] = 'V';  // unshares into an owned copy
  EXPECT_NE(copy.GetPointer(), text);
  EXPECT_FALSE(copy.Get()->IsAttached());
  EXPECT_STREQ(text, "view");
  EXPECT_EQ(std::string(copy.GetPointer(), 4), "View");
  copy.Allocate(6);  // owned bytes grow in place
  EXPECT_EQ(copy.GetSize(), 6);
  view.Allocate(2);  // an attached view is never resized: it gets owned bytes
  EXPECT_STREQ(text, "view");
}

TEST(MBufferTest, CompareIsTheSizeDifferenceFirst) {
  MCHARBuffer three, five, other, empty1, empty2;
  three.Allocate(3);
  std::memcpy(three.GetWritablePointer(), "zzz", 3);
  five.Allocate(5);
  std::memcpy(five.GetWritablePointer(), "aaaaa", 5);
  other.Allocate(3);
  std::memcpy(other.GetWritablePointer(), "zza", 3);
  EXPECT_EQ(three.Compare(five), -2);
  EXPECT_EQ(five.Compare(three), 2);
  EXPECT_GT(three.Compare(other), 0);
  EXPECT_EQ(three.Compare(three), 0);
  EXPECT_EQ(empty1.Compare(empty2), 0);
}

TEST(MBufferTest, WideBufferCountsBytes) {
  MWCHARBuffer w;
  w.Allocate(6);
  w.GetWritablePointer()[2] = 0x1234;
  EXPECT_EQ(w.GetSize(), 6);
  EXPECT_EQ(w.GetPointer()[2], 0x1234);
}
