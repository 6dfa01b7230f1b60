// Saved state of controls and windows: the "Window_<id>.winstate" file and the per-control
// attributes in it.

#include "core/MException.h"
#include "core/MGuard.h"
#include "core/MLocale.h"
#include "core/MStringFormatter.h"
#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "gui/MControlLock.h"
#include "gui/MStyle.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"
#include "gui/MWindowsModule.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MXmlItem.h"

#include <algorithm>

namespace {

constexpr int NoPosition = 2147483647;
constexpr long long MaxStateFileBytes = 1 << 20;

bool ReadInt(MXmlItem& item, MString const& name, int& value) {
  if (!item.HasAttribute(name)) return false;
  value = MLocale::StringToInteger(item.GetAttribute(), 10, nullptr);
  return true;
}

// Ids come from definitions: a separator or a leading dot would let the file name climb out of
// the user data folder.
MString SafeFileId(MString const& id) {
  MString safe;
  bool leading = true;
  for (int i = 0; i < id.GetLength(); ++i) {
    MChar c = id[i];
    if (c == '/' || c == '\\' || (leading && c == '.')) {
      c = '_';
    } else {
      leading = false;
    }
    safe.AddCharacters(c, 1);
  }
  return safe;
}

}  // namespace

MCaptionButton::~MCaptionButton() {
  delete Content;
  delete SwitchedContent;
}

bool MCaptionButton::SaveState(MXmlItem& item) {
  if (!SaveSwitch) return false;
  SwitchSaved = Switch ? *Switch : 0;
  item.SetAttribute(Name, SwitchSaved ? 1 : 0);
  return true;
}

void MCaptionButton::LoadState(MXmlItem& item) {
  if (!SaveSwitch) return;
  char value = Switch ? *Switch : 0;
  int stored = 0;
  if (ReadInt(item, Name, stored)) value = static_cast<char>(stored & 0xff);
  Loaded = true;
  if (Switch && *Switch != value) *Switch = value;
}

bool MControl::SaveState(MXmlItem& item) {
  MTreeLock lock(*this, 0);
  bool result = false;
  if (Flags.Collapsable) {
    MVector2DT<int> const inUse = GetSizeInUse();
    item.SetAttribute("collapsed", inUse.x != Size.x || inUse.y != Size.y ? 1 : 0);
    result = true;
  }
  for (int i = 0; i < UserCaptionButtons.GetCount(); ++i) UserCaptionButtons[i]->SaveState(item);
  if (Window == this) {
    if (Flags.SaveWindowPosition) {
      item.SetAttribute("windowposx", Position.x);
      item.SetAttribute("windowposy", Position.y);
      result = true;
    }
    if (Flags.SaveWindowSize) {
      item.SetAttribute("windowsizex", Size.x);
      item.SetAttribute("windowsizey", Size.y);
      if (IsMaximized()) {
        item.SetAttribute("maximized", 1);
      } else {
        item.DeleteAttribute("maximized");
      }
    }
  }
  if (Flags.SaveSubControlState) {
    for (int i = 0; i < Children.GetCount(); ++i) {
      MControl* child = Children[i];
      if (!child->Flags.EnableSaveState) continue;
      if (child->SaveState(*item.GetSubItem(child->ID))) {
        result = true;
      } else {
        item.DeleteSubItems(child->ID);
      }
    }
  }
  return result;
}

void MControl::LoadState(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  if (Flags.Collapsable) {
    int collapsed = 0;
    ReadInt(item, "collapsed", collapsed);
    SetCollapsed(collapsed ? 1 : 0);
  }
  if (Flags.SaveSubControlState) {
    for (int i = 0; i < UserCaptionButtons.GetCount(); ++i) UserCaptionButtons[i]->LoadState(item);
  }
  if (Window == this && (Flags.SaveWindowPosition || Flags.SaveWindowSize)) LoadPlacement(item);
  if (Flags.SaveSubControlState) {
    for (int i = 0; i < Children.GetCount(); ++i) {
      MControl* child = Children[i];
      if (!child->Flags.EnableSaveState) continue;
      if (MXmlItem* sub = item.GetExistingSubItem(child->ID)) {
        child->LoadState(*sub);
      } else {
        child->SetDefaultState();
      }
    }
  }
}

void MControl::LoadPlacement(MXmlItem& item) {
  int maximized = 0;
  if (ReadInt(item, "maximized", maximized) && maximized != 0) {
    Maximize();
    Flags.RestoredMaximized = true;
    Flags.PlacementRestored = true;
    return;
  }
  int storedX = NoPosition;
  if (!ReadInt(item, "windowposx", storedX) || storedX == NoPosition) return;
  int storedY = Position.y;
  ReadInt(item, "windowposy", storedY);
  if (!Flags.LayoutValid) DetectMinimalSize();
  int storedWidth = Size.x;
  int storedHeight = Size.y;
  ReadInt(item, "windowsizex", storedWidth);
  ReadInt(item, "windowsizey", storedHeight);
  // A size that is not positive names no window: the current size stands. One below the minimal
  // size would leave a window the layout cannot fill.
  if (storedWidth <= 0) storedWidth = Size.x;
  if (storedHeight <= 0) storedHeight = Size.y;
  long long const minWidth = std::max(MinimalSize.x, 1);
  long long const minHeight = std::max(MinimalSize.y, 1);
  // In 64 bits: stored values near the int limits would otherwise wrap past the screen rules.
  long long x = storedX;
  long long y = storedY;
  long long right = x + std::max<long long>(storedWidth, minWidth) - 1;
  long long bottom = y + std::max<long long>(storedHeight, minHeight) - 1;

  MWindowSystem* system = MGetWindowSystem();
  if (!system) return;
  MVector2DT<int> const corner(storedX, storedY);
  MRectT<int> const screen = system->GetScreenRect(&corner);
  long long const screenW = (long long)screen.right - screen.left + 1;
  long long const screenH = (long long)screen.bottom - screen.top + 1;
  // A placement far off every screen is stale (another monitor set-up): keep the defaults.
  if (y < -screenH || x < -screenW || right >= 2 * screenW || bottom >= 2 * screenH) return;
  auto shift = [](long long& low, long long& high, long long by) {
    low += by;
    high += by;
  };
  if (right > screen.right) shift(x, right, screen.right - right);
  if (x < screen.left) shift(x, right, screen.left - x);
  if (bottom > screen.bottom) shift(y, bottom, screen.bottom - bottom);
  if (y < screen.top) shift(y, bottom, screen.top - y);
  if (x < 0) shift(x, right, -x);
  if (y < 0) shift(y, bottom, -y);
  // Every value is now within twice the screen's extent of its origin, so it fits an int.
  Position = MVector2DT<int>(int(x), int(y));
  Size = MVector2DT<int>(int(std::max(std::min(right - x + 1, screenW), minWidth)),
                         int(std::max(std::min(bottom - y + 1, screenH), minHeight)));
  if (Flags.Collapsed) {
    if (MStyle* style = GetEffectiveStyle()) CollapsedSize = style->GetCollapsedControlSize(*this);
  }
  MVector2DT<int> const inUse = GetSizeInUse();
  SetWindowPositionAndSize(MRectT<int>(Position.x, Position.y, Position.x + inUse.x - 1, Position.y + inUse.y - 1));
  Flags.PlacementRestored = true;
}

MString MControl::GetStateFileName() const {
  MTreeLock lock(*this, 0);
  if (!MWindowsInstance || !MWindowsInstance->Module) return MString();
  MString const name = MString::Format("Window_{0}.winstate").arg(SafeFileId(ID));
  return MWindowsInstance->Module->GetDataPath_File_User(name, 1);
}

void MControl::SaveState() {
  MTreeLock lock(*this, 0);
  // An unwritable folder, or too little memory for the state of a big tree, only costs the
  // remembered placement: the window still closes.
  MGuarded("MControl::SaveState", [this] {
    MXmlItem item;
    item.SetName("ControlState");
    SaveState(item);
    MString const path = GetStateFileName();
    if (path.IsEmpty()) return;
    item.Save(path, 1, "utf-8");
  });
}

int MControl::LoadState() {
  MTreeLock lock(*this, 1);
  MString const path = GetStateFileName();
  if (path.IsEmpty()) return 1;
  try {
    if (!MFile::Exists(path)) return 1;
    MFileStream file(path, OpenRead);
    // A real state file holds a few attributes; anything this big was not written by SaveState
    // and would only cost time and memory.
    if (file.GetSize() > MaxStateFileBytes) return 1;
    MXmlItem item;
    item.Load(file);
    LoadState(item);
    return 0;
  } catch (MException const&) {
    return 1;
  }
}
