#pragma once

#include "gui/MControl.h"

// A bar of how far a long operation has come, with the percentage over it. Nothing clamps the
// value, and the minimum may exceed the maximum. SetValue, SetAll and IncValue may run on a worker
// thread: they take the window lock as writer and only record dirty rectangles. IncValue reads
// and then sets, so only one thread at a time may add to a bar.
class MProgressBar : public MControl {
public:
  MProgressBar(MControl* parent, MString const& id, double minimum = 0, double maximum = 100);

  void LoadDefinition(MXmlItem& item) override;
  int DetectResizability() override { return 1; }
  void Paint(MDrawer& drawer) override;
  void GetHelpInfo(MXmlItem& item) override;
  bool HasHelpInfo() const override { return true; }

  void SetValue(double value);
  double IncValue(double delta);
  void SetAll(double minimum, double maximum, double value);
  double GetValue() const;
  double GetMinimum() const;
  double GetMaximum() const;
  // (x - minimum) / (maximum - minimum), or 1 for an empty range.
  double GetRatio(double x) const;
  double GetRatio() const;
  // 100 x ratio rounded half up; a ratio that is not finite counts as 0.
  static int Percentage(double ratio);

private:
  double RatioUnlocked(double x) const;

  double Minimum;
  double Maximum;
  double Value;
};
