#pragma once

#include "core/MVector2DT.h"
#include "gui/MControl.h"
#include "gui/MTypeStorage.h"

// Edits a direction: a unit vector of two doubles, set by a click or a drag with the left button
// from the control's centre towards the pointer. The vector lives in a caller's variable or in
// the control's own storage; an editor made without one starts at the zero vector. Setters
// normalise the vector and ignore a coordinate that is not a finite number.
//
// Definition: "value" as "x,y" or "x;y". Saved state: "x" and "y".
// Threads: GUI thread; the members take the window lock (readers for the help, writers otherwise).
class MVector2DEditor : public MControl {
public:
  using Storage = MTypeStorage<MVector2DT<double>, MVector2DT<double> const&>;

  MVector2DEditor(MControl* parent, MString const& id, Storage vector = Storage());
  ~MVector2DEditor() override;

  void LoadDefinition(MXmlItem& item) override;
  void GetMinimalClientAreaSize(int& width, int& height) override;
  void Paint(MDrawer& drawer) override;
  void GetHelpInfo(MXmlItem& item) override;
  bool HasHelpInfo() const override;
  int Event(MSystemEventParams const& event) override;
  bool SaveState(MXmlItem& item) override;
  void LoadState(MXmlItem& item) override;

  // Rebinds, writes (unless both coordinates are within 1e-20 of the current ones: then nothing
  // happens, not even a repaint) or returns to the own vector; a change normalises and repaints.
  // No change event.
  void SetVector(Storage const& vector);
  MVector2DT<double> GetVector() const;
  // Sets the vector towards a window point and fires the change event.
  void Click(int x, int y);
  // Positive y points up on the screen when set; clear at construction.
  void SetYUp(bool up);
  bool IsYUp() const { return YUp; }

  Storage Vector;

private:
  MVector2DT<int> Centre() const;
  void Normalise();

  bool YUp = false;
};
