#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "gui/MControl.h"
#include "gui/MLayout.h"
#include "gui/MStyle.h"
#include "gui/MWindows.h"
#include "gui/headless/MWindowSystemHeadless.h"
#include "io/MResourceLibrary.h"
#include "tests/gui/NoPartsStyle.h"

// The tests' view of a control's painting bookkeeping (private to the paint road): read to check
// what the road did, written to start a case from a given state.
struct MControlPaintPeer {
  static MRectT<int>& RepaintRect(MControl& c) { return c.RepaintRect; }
  static MRectT<int>& DirtyRect(MControl& c) { return c.DirtyRect; }
  static MRectT<int>& AcquiredRepaintRect(MControl& c) { return c.AcquiredRepaintRect; }
  static char& RepaintPending(MControl& c) { return c.RepaintPending; }
  static char& DirtyPending(MControl& c) { return c.DirtyPending; }
};

namespace guitest {


// A style with fixed metrics: design units are `scale` pixels, every control has a client border
// of `border` pixels on each side, a caption bar of 10 pixels at the top is the caption, and a
// collapsed control is `collapsed` high. It has no pictures, fonts or colours (null and
// transparent black), keeps a library it is given and paints no items.
class TestStyle : public NoPartsStyle<MStyle> {
public:
  Info GetInfo() const override { return Info(); }
  void Load(MStream&) override {}
  void SetResourceLibrary(MResourceLibrary& library) override {
    if (&library != resources.get()) resources.reset(&library);
  }
  void Save(MStream&) override {}
  MAlphaMask* GetIcon(MStdIcon::Enum, MControl*, MControlState::Set) override { return nullptr; }
  MBitmap* GetBitmap(MStdBitmap::Enum, MControl*, MControlState::Set) override { return nullptr; }
  MFont* GetFont(MStdFont::Enum, MControl*, MControlState::Set) override { return nullptr; }
  MCursor* GetCursor(MStdCursor::Enum, MControl*, MControlState::Set) override { return nullptr; }
  MColor GetColor(MStdColor::Enum, MControl*, MControlState::Set) override { return MColor(0, 0, 0, 0); }
  int GetMetrics(MStyleMetrics::Enum) override { return 4; }
  void FinishClientRectangle(MControl&, MRectT<int>&) override {}
  int GetSizeFromClientSize(MControl&, char, int size) override { return size + 2 * border; }
  int GetClientSizeFromSize(MControl&, char, int size) override { return size - 2 * border; }
  void SetupControlClientArea(MControl& c, MRectT<int>& controlRect, MRectT<int>& clientRect) override {
    controlRect = MRectT<int>(0, 0, c.Size.x - 1, c.Size.y - 1);
    clientRect = MRectT<int>(border, border, c.Size.x - 1 - border, c.Size.y - 1 - border);
  }
  bool IsInsideControlCaption(MControl&, MVector2DT<int> const& p) override { return p.y < 10; }
  MVector2DT<int> GetMinimalClientSize(MControl&) override { return minimalClient; }
  MVector2DT<int> GetDefaultSize(MControl&) override { return defaultSize; }
  MVector2DT<int> GetCollapsedControlSize(MControl&) override { return collapsed; }
  void SetMinimalSizeAfterCollapse(MControl&) override { ++minimalAfterCollapse; }
  MControl* GetCaptionButtonControl(MControl&, MCaptionButton&) override { return nullptr; }
  int ConvertStandardX(int v) override { return v * scale; }
  int ConvertStandardY(int v) override { return v * scale; }
  MVector2DT<int> ClientAreaSizeToSize(MControl&, MVector2DT<int> size, int) override {
    return MVector2DT<int>(size.x + 2 * border, size.y + 2 * border);
  }
  void InitControl(MControl&) override { ++initialized; }
  int Event(MControl&, MSystemEventParams const&) override { return 0; }
  bool PaintBackground(MControl&, MDrawer&) override { return true; }
  void DestroyControl(MControl&) override { ++destroyed; }
  void ModifyClientPaintRect(MControl&, MRectT<int>&) override {}

  int scale = 2;
  int border = 0;
  MVector2DT<int> collapsed{40, 10};
  MVector2DT<int> minimalClient{0, 0};
  MVector2DT<int> defaultSize{0, 0};
  int initialized = 0;
  int destroyed = 0;
  int minimalAfterCollapse = 0;
  std::unique_ptr<MResourceLibrary> resources;
};

// A layout with fixed needs that takes a strip of `take` pixels off the top of the rectangle.
class TestLayout : public MLayout {
public:
  TestLayout(MControl* owner, int usedW, int usedH, int innerW, int innerH, int resizable = 0)
      : MLayout(owner), used_(usedW, usedH), inner_(innerW, innerH), resizable_(resizable) {}
  MRectT<int> ExecuteLayout(MControl&, MRectT<int> rect) override {
    rect.top += take;
    return rect;
  }
  void GetSizeOrMinSize(MControl&, int& usedW, int& usedH, int& innerW, int& innerH, int& s1, int& s2, int& s3, int& s4,
                        SizeComputer&) override {
    usedW += used_.x;
    usedH += used_.y;
    if (inner_.x > innerW) innerW = inner_.x;
    if (inner_.y > innerH) innerH = inner_.y;
    s1 += slack;
    s2 += slack;
    s3 += slack;
    s4 += slack;
  }
  int DetectResizability() override { return resizable_; }

  int take = 0;
  int slack = 0;

private:
  MVector2DT<int> used_;
  MVector2DT<int> inner_;
  int resizable_;
};

// Runs every event queued on the global processor, as the next tick of the GUI thread would:
// call it before asserting on what handlers of queued events did.
inline void PumpEvents() { MEventProcessor::Global.ExecuteEvents(); }

// Runs `work` on a worker thread while this thread ticks the manager and paints `window`, as the
// GUI thread does; one more tick and paint after the worker ends.
template <class Work>
void TickAndPaintWhile(MWindows& windows, MWindowSystemHeadless& system, MControl& window, Work work) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  while (!done) {
    windows.OnTimer();
    system.Update(window);
  }
  worker.join();
  windows.OnTimer();
  system.Update(window);
}

// A window manager on the headless window system with a test style, installed as the process's
// manager for the life of the object (benchmarks use it without a test).
template <class Style = TestStyle>
struct HeadlessMachine {
  HeadlessMachine() {
    windows.WindowSystem = &system;
    windows.DefaultStyle = &style;
    MWindowsInstance = &windows;
    system.Initialize(windows);
  }
  ~HeadlessMachine() {
    MWindowsInstance = nullptr;
    // The manager owns its system and style; these are the machine's.
    windows.WindowSystem = nullptr;
    windows.DefaultStyle = nullptr;
  }
  HeadlessMachine(HeadlessMachine const&) = delete;
  HeadlessMachine& operator=(HeadlessMachine const&) = delete;

  MWindows windows;
  MWindowSystemHeadless system;
  Style style;
};

// Makes `window` a top-level window of the given size at (0, 0) of the headless system, its
// client area the whole window, already initialised.
inline void OpenHeadlessWindow(MWindowSystemHeadless& system, MControl& window, MVector2DT<int> size) {
  window.Size = size;
  window.VisibleRect = window.ControlRect = window.ClientRect = window.FullClientRect =
      MRectT<int>(0, 0, size.x - 1, size.y - 1);
  system.CreateWindowControl(window, window.ID, 0, {0, 0}, window.Size, 0);
  window.Flags.HasSystemWindow = true;
  window.Flags.WindowInitialized = true;
}

// The same for the life of a test.
template <class Style = TestStyle>
class HeadlessFixture : public ::testing::Test, public HeadlessMachine<Style> {};

}  // namespace guitest
