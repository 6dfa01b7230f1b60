#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "tests/support/MChildProcess.h"

namespace presettest {

inline void Parse(MXmlItem& item, std::string const& xml) {
  MMemoryStream stream;
  stream.Write(xml.data(), static_cast<int>(xml.size()));
  stream.Seek(0, MStream::Begin);
  item.Load(stream);
}

// The tree as compact XML without its declaration line.
inline std::string Compact(MXmlItem const& item) {
  MMemoryStream stream;
  item.Save(stream, 1, MString("utf-8"));
  std::string text(stream.GetBuffer().GetBytes(), static_cast<std::size_t>(stream.GetSize()));
  std::size_t const end = text.find("?>");
  text = text.substr(end + 2);
  std::string out;
  for (char c : text)
    if (c != '\n' && c != '\r') out += c;
  return out;
}

// Folders nested `depth` deep, each named "d", for the inside of a root element. The folder at
// level k (from 1) holds a preset named prefix + k with the attributes given when k is a multiple of
// `every`: a hostile tree whose walks must not take one call frame per level.
inline std::string DeepFolders(int depth, int every, std::string const& presetAttributes = std::string(),
                               std::string const& prefix = "p") {
  std::string xml;
  xml.reserve(static_cast<std::size_t>(depth) * 32);
  for (int k = 1; k <= depth; ++k) {
    xml += "<Directory Name=\"d\">";
    if (k % every == 0) xml += "<preset name=\"" + prefix + std::to_string(k) + "\"" + presetAttributes + "/>";
  }
  for (int k = 0; k < depth; ++k) xml += "</Directory>";
  return xml;
}

// The folder depth the deep-tree tests use: beyond what any call stack holds one frame per level.
constexpr int HostileDepth = 100000;

// Caps the address space at what the process maps now plus extra bytes, once the room left in
// what it maps is taken: earlier tests leave the heap with more or less of it. For a child.
inline std::string CapAddressSpaceFromAFullHeap(std::size_t extra) {
  std::string const capped = MCapAddressSpace(0);
  if (!capped.empty()) return capped;
  // Held until the child ends.
  static MMemoryHog hog;
  return MCapAddressSpace(extra);
}

// Runs a road in a child process, so that a walk that still recursed crashes the child and fails
// this test instead of ending the suite. The child passes when the road added no failure.
template <class Road>
void ExpectSurvivesInChild(Road road) {
  EXPECT_EXIT(
      {
        road();
        std::fflush(stdout);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace presettest
