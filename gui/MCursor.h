#pragma once

#include <cstdint>

#include "core/MObject.h"
#include "gui/MTagTable.h"

class MBitmap;

// A cursor description a style or a control hands out: an optional picture (an owned MBitmap in
// red, green, blue, alpha order) with its hot spot, the platform cursor the window system made
// for it (owned), and a small table in which the window system attaches further platform objects
// (kind 2 entries are owned). Clear drops what the platform made; the picture and the hot spot
// stay, so the platform objects can be made again. GUI thread only.
class MCursor : public MObject {
public:
  MCursor() = default;
  // Takes the bitmap over (null for none).
  MCursor(MBitmap* bitmap, std::int16_t hotSpotX, std::int16_t hotSpotY);
  MCursor(MCursor const&) = delete;
  MCursor& operator=(MCursor const&) = delete;
  ~MCursor() override;

  // Empties every attachment (deleting owned ones), then deletes the platform cursor.
  void Clear();

  MObject* PlatformCursor = nullptr;
  MTagTableT<8> Attachments;
  MBitmap* Bitmap = nullptr;
  std::int16_t HotSpotX = 0;
  std::int16_t HotSpotY = 0;
  // Pixels of the picture with less alpha count as transparent where the platform cursor has no
  // partial transparency.
  std::uint8_t AlphaThreshold = 50;
};

// Switches the window manager's cursor mode for a long operation and refreshes the cursor of the
// active window at once.
class MWaitCursor {
public:
  static void SetWait();
  static void SetNormal();
};

// Gives the user the normal cursor for its lifetime (a dialog shown during a wait, say) and puts
// the mode it found back at its end.
class MNormalCursor {
public:
  MNormalCursor();
  ~MNormalCursor();
  MNormalCursor(MNormalCursor const&) = delete;
  MNormalCursor& operator=(MNormalCursor const&) = delete;

private:
  int savedMode_;
};
