/*
 * Turns a text with an icon or bitmap into the mark-up of one menu row. Each public constructor
 * picks a row template, fills its numbered places and stores the result in Content with a border
 * of 0. The menu header is included because the destructor deletes an owned submenu and needs its
 * complete type for that.
 */
#include "lists/MMenuItem.h"

#include <memory>

#include "core/MStringFormatter.h"
#include "lists/MMenu.h"
#include "richtext/MSTML.h"

namespace {

// {0} takes the icon mark-up and {1} the text, so the order of the arg calls in the constructors
// must match.
char const* const TextRow =
    "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX fillalpha=50 padding=3>"
    "<center>{0}</center></td><td valign=center><left>{1}</td></tr>";
char const* const DescriptionRow =
    "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX fillalpha=50 padding=3>"
    "<center>{0}</center></td><td valign=center autosize=1><left><b>{1}</b><p>{2}</td></tr>";
char const* const BitmapRow =
    "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX fillalpha=50 padding=3>"
    "<center><img number=0 align=center valign=center></center></td><td valign=center><left>{0}</td></tr>";

// The icon cell's mark-up; empty for -1 and for values outside the keyword table, which the
// table must never be indexed with.
MString IconMarkup(int icon) {
  if (icon < 0 || icon > MStdIcon::Book) return MString();
  return MStringFormatter(MString("<img icon={0} align=center valign=center>")).arg(MStdIcon::Names[icon]);
}

}  // namespace

MMenuItem::MMenuItem(MString const& text, int icon, int id) : ID(id) {
  Content.Change().SetSTML(MString(MStringFormatter(MString(TextRow)).arg(IconMarkup(icon)).arg(text)));
  Content.Change().SetBorderSize(MVector2DT<int>(0, 0));
}

MMenuItem::MMenuItem(MString const& text, MString const& description, int icon, int id) : ID(id) {
  auto document = std::make_unique<MSTML>(
      MString(MStringFormatter(MString(DescriptionRow)).arg(IconMarkup(icon)).arg(text).arg(description)));
  // The document changes hands here; until then the unique_ptr frees it if something throws.
  Content.Change().SetSTML(document.release());
  Content.Change().SetBorderSize(MVector2DT<int>(0, 0));
}

MMenuItem::MMenuItem(MString const& text, MBitmap& bitmap, int id) : ID(id) {
  auto document = std::make_unique<MSTML>(MString(MStringFormatter(MString(BitmapRow)).arg(text)));
  // Image number 0 is the one BitmapRow names in its img tag; the two numbers must agree.
  document->SetImage(0, &bitmap);
  Content.Change().SetSTML(document.release());
  Content.Change().SetBorderSize(MVector2DT<int>(0, 0));
}

MMenuItem::~MMenuItem() {
  // A submenu without the flag belongs to someone else and is left alone.
  if (SubMenu && OwnsSubMenu) delete SubMenu;
  SubMenu = nullptr;
  if (DataKind == 2) delete Data;
  DataKind = 0;
  Data = nullptr;
}

int MMenuItem::GetItemHeight(MControl* control, int, MListItemState::Set) {
  return MListBoxItem::CalculateItemHeight(control, 0, Content);
}
