#pragma once

#include <string>

#include "io/MMemoryStream.h"
#include "gui/MValue.h"
#include "io/MXmlItem.h"
#include "richtext/MContent.h"
#include "tests/support/MTestText.h"

namespace valuetest {

// An element read from XML text, as a definition or a state item.
inline void Parse(MXmlItem& item, std::string const& xml) {
  MMemoryStream stream;
  stream.Write(xml.data(), static_cast<int>(xml.size()));
  stream.Seek(0, MStream::Begin);
  item.Load(stream);
}

inline std::string ContentText(MContent const& content) { return Text(content.Data().text); }

// A value with n available values standing at a ratio, shown as the ratio's text; it takes ratios
// and nothing else.
class RatioValue : public MValue {
public:
  RatioValue(int n, double ratio) : n(n), ratio(ratio) {}
  double GetRatio() override { return ratio; }
  bool SetRatio(double r) override {
    bool const changed = r != ratio;
    ratio = r;
    return changed;
  }
  int GetAvailableValueCount() override { return n; }
  MString GetText_() const override { return MString::Printf("%.3f", ratio); }
  MContent GetContent() override { return MValue::GetContent(); }
  MContent GetRatioContent(double) override { return MContent(); }
  MContent GetAvailableValueContent(int index) override { return MValue::GetAvailableValueContent(index); }
  bool SetText_(MString const&) override { return false; }
  void CustomizeTextEditor(MEditTextDialog&) override {}
  void EnsureRange() override {}
  bool UpDown(int, int) override { return false; }
  bool Increase(int) override { return false; }

  int n;
  double ratio;
};

}  // namespace valuetest
