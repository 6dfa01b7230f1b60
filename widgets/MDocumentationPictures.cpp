// Pictures of the documentation: controls cut from the window's screenshot, caption buttons, and
// the numbered window screenshots of the user data folder.
#include <algorithm>

#include "core/MException.h"
#include "draw/MBitmap.h"
#include "draw/MDrawerUsingStyle.h"
#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "gui/MControlLock.h"
#include "gui/MCursor.h"
#include "gui/MDocumentationContext.h"
#include "gui/MStyle.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"
#include "io/MFile.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "io/MPathFormat.h"
#include "richtext/MContent.h"
#include "widgets/MDocumentation.h"
#include "widgets/MMessageDialog.h"

namespace {

using Rect = MRectT<int>;

// The control's rectangle in its window, at the size it shows.
Rect RectOf(MControl const& c) {
  MVector2DT<int> const size = c.GetSizeInUse();
  return Rect(c.TotalPosition.x, c.TotalPosition.y, c.TotalPosition.x + size.x - 1, c.TotalPosition.y + size.y - 1);
}

// The picture's rectangle: with its label, or an "empty" container's children, or the control.
Rect CropOf(MControl& c) {
  Rect const r = RectOf(c);
  if (c.LinkedLabel) {
    Rect u = r;
    u.Unite(RectOf(*c.LinkedLabel));
    return u;
  }
  if (c.ControlType == MControlType::Empty && c.Children.GetCount() > 0) {
    Rect u(0, 0, -1, -1);
    for (int i = 0; i < c.Children.GetCount(); ++i) u.Unite(RectOf(*c.Children[i]));
    return u.Intersection(r);
  }
  return r;
}

// The first free name of base + ".png", base + "0.png" ... base + "999.png" in the folder; the
// last one is taken again when all are.
MString FreePicturePath(MString const& folder, MString const& base) {
  MString name = base;
  name << ".png";
  MString path = MPathFormat<0>::AppendPath(folder, name);
  for (int i = 0; i <= 999 && MFile::Exists(path); ++i) {
    name = base;
    name << MString::Printf("%d.png", i);
    path = MPathFormat<0>::AppendPath(folder, name);
  }
  return name;
}

// Saves the picture under the first free name and answers the page's attribute text.
MString SavePicture(MDocumentationContext& ctx, MBitmap& picture, MString const& base, bool widthAttribute) {
  MString const name = FreePicturePath(ctx.ImagesPath, base);
  picture.SavePNG(MPathFormat<0>::AppendPath(ctx.ImagesPath, name));
  MString attribute(" src=\"images/");
  attribute << name << "\" ";
  if (widthAttribute && picture.GetSize().x >= 901) attribute << "width=\"900\" ";
  return attribute;
}

MString PictureBase(MControl const& c, MString const& prefix) {
  MString id = c.GetCompoundID(56);
  id.ReplaceAll(MChar('/'), MString());
  MString base = prefix;
  base << id;
  return base;
}

MString WithoutQuorvant(MString text) {
  text.ReplaceAll(MString("Quorvant "), MString());
  return text;
}

}  // namespace

MString MControl::GenerateDocScreenshot(MDocumentationContext& ctx, MString prefix) {
  MBitmap* shot = ctx.Screenshot;
  if (!shot || shot->GetSize().x == 0 || shot->GetSize().y == 0) return MString();
  Rect const k = CropOf(*this);
  // Nothing to cut (children all outside the container, a control of no size): no picture.
  if (k.IsEmpty()) return MString();
  MBitmap picture(MVector2DT<int>(k.right - k.left + 1, k.bottom - k.top + 1));
  picture.BitBltFast(Rect(0, 0, k.right - k.left, k.bottom - k.top), *shot, MVector2DT<int>(k.left, k.top));

  MString base = PictureBase(*this, prefix);
  int const room = 250 - ctx.ImagesPath.GetLength();
  base = room > 0 ? base.GetSubString(0, std::min(room, base.GetLength())) : MString();
  return SavePicture(ctx, picture, base, true);
}

MString MControl::GenerateDocScreenshot(MCaptionButton& button, MDocumentationContext& ctx, MString prefix) {
  MBitmap* shot = ctx.Screenshot;
  if (!shot || shot->GetSize().x == 0 || shot->GetSize().y == 0) return MString();
  MStyle* style = Window ? Window->GetEffectiveStyle() : nullptr;
  if (!style && MWindowsInstance) style = MWindowsInstance->DefaultStyle;
  if (!style) return MString();
  if (MControl* shown = style->GetCaptionButtonControl(*this, button)) return shown->GenerateDocScreenshot(ctx, MString());

  MContent content = button.Content ? *static_cast<MContent*>(button.Content) : MContent();
  MDrawerUsingStyle<MDrawerToMBitmap> drawer(*this, *style);
  MVector2DT<int> const size = content.GetSize(drawer);
  if (size.x <= 0 || size.y <= 0) return MString();
  MBitmap picture(size);
  drawer.targetBitmap = &picture;
  drawer.SetClipRect(Rect(0, 0, size.x - 1, size.y - 1));
  content.Paint(drawer, Rect(0, 0, size.x - 1, size.y - 1), GetControlState());

  MString base = PictureBase(*this, prefix);
  base << "_" << button.Name;
  return SavePicture(ctx, picture, base, false);
}

void MGenerateScreenshot(MControl& control) {
  MWaitCursor::SetWait();
  try {
    MString const module = WithoutQuorvant(MModuleInstance ? MModuleInstance->name : MString());
    MString const folder =
        MPathFormat<0>::AppendPath(MModule::GetDataPath_User(MString("SCREENSHOTS"), 0), module);
    MFile::CreatePath(folder);
    MBitmap shot;
    if (MWindowSystem* system = control.GetSystemOfWindow()) system->GetScreenshot(*control.Window, shot);
    MString path;
    for (int i = 0; i <= 99; ++i) {
      MString name = module;
      name << MString::Printf("%02d.png", i);
      path = MPathFormat<0>::AppendPath(folder, name);
      if (!MFile::Exists(path)) break;
    }
    shot.SavePNG(path);
  } catch (MException const& e) {
    MWaitCursor::SetNormal();
    MShowError(MContent(e.message, MContent::SingleLine), &control, MString());
    return;
  }
  MWaitCursor::SetNormal();
}
