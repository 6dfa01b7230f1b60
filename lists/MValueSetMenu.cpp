#include "lists/MValueSetMenu.h"

#include <memory>
#include <vector>

#include "core/MLocale.h"
#include "core/MStringFormatter.h"
#include "gui/MControlLock.h"
#include "gui/MLayouts.h"
#include "gui/MValue.h"
#include "lists/MMenu.h"
#include "lists/MWindowMenu.h"
#include "widgets/MButton.h"
#include "widgets/MControlValue.h"

namespace {

// The grouped window's buttons end its run with this plus the value's index.
constexpr int FirstIndexResult = 100;
constexpr int GroupedMinimumCount = 20;
constexpr int GroupedRunLength = 5;

// A row showing a value's own content, with the value's index as id.
class ValueItem : public MMenuItem {
public:
  ValueItem(MContent const& content, int index) : MMenuItem(index) { Content = content; }
};

// The word a value's text starts with: empty unless the text starts with an ASCII letter; the
// text up to its first space, or all of it.
MString GroupKey(MString const& text) {
  if (text.IsEmpty()) return MString();
  unsigned const c = text[0].code;
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return MString();
  int const space = text.Search(MChar(' '), 1);
  return space < 0 ? text : text.GetSubString(0, space);
}

bool SameKey(MString const& a, MString const& b) { return MLocale::CompareStringsNoCS(a, b) == 0; }

// Whether some run of consecutive values shares one non-empty key.
bool HasGroupRun(std::vector<MString> const& keys) {
  int run = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].IsEmpty())
      run = 0;
    else
      run = i > 0 && run > 0 && SameKey(keys[i], keys[i - 1]) ? run + 1 : 1;
    if (run >= GroupedRunLength) return true;
  }
  return false;
}

// The column of each value: a value joins its predecessor's group when it shares its key; a new
// group, or a value after a group, starts a column; single values share a column.
std::vector<int> GroupColumns(std::vector<MString> const& keys) {
  std::vector<int> columns(keys.size(), 0);
  int column = 0;
  bool grouped = true;
  int const n = static_cast<int>(keys.size());
  for (int i = 0; i < n; ++i) {
    if (i == 0 || (!keys[i].IsEmpty() && SameKey(keys[i], keys[i - 1]))) {
      grouped = true;
    } else if (grouped || (i != n - 1 && SameKey(keys[i], keys[i + 1]))) {
      ++column;
      grouped = false;
    }
    columns[i] = column;
  }
  return columns;
}

MControl* ShowPopup(MControlValue& control, std::vector<MContent> const& contents, int columns) {
  auto menu = std::make_unique<MMenu>(nullptr, MString());
  for (int i = 0; i < static_cast<int>(contents.size()); ++i) menu->AddItem(new ValueItem(contents[i], i));
  if (columns > 0) menu->SetColumnCount(columns);
  menu->OnClose.Add(&control, &MControlValue::ShowValueSetMenuHandler);
  menu->ShowModal(&control);
  return menu.release();
}

void RunGroupedWindow(MControlValue& control, std::vector<MContent> const& contents, std::vector<int> const& columns) {
  MString id = control.ID;
  id << "Menu";
  MWindowMenu window(id);
  std::vector<MLayout*> layouts;
  for (int i = 0; i < static_cast<int>(contents.size()); ++i) {
    while (static_cast<int>(layouts.size()) <= columns[i]) layouts.push_back(new MLayoutLeft(&window));
    auto* button = new MButton(&window, MStringFormatter(MString("{0}")).arg(i), contents[i]);
    button->ModalValue = static_cast<MModalValue::Enum>(FirstIndexResult + i);
    layouts[columns[i]]->Add(button);
  }
  int const result = window.ExecuteModal(&control);
  if (result >= FirstIndexResult) control.ChooseAvailableValue(result - FirstIndexResult);
}

}  // namespace

MControl* MShowValueSetMenu(MControlValue& control) {
  std::vector<MContent> contents;
  std::vector<MString> keys;
  int columns = 0;
  {
    MTreeLock lock(control, 0);
    if (!control.Value) return nullptr;
    int const n = control.Value->GetAvailableValueCount();
    for (int i = 0; i < n; ++i) {
      contents.push_back(control.Value->GetAvailableValueContent(i));
      keys.push_back(GroupKey(contents.back().GetText()));
    }
    columns = control.Value->GetOptimalColumnCount();
  }
  if (static_cast<int>(keys.size()) >= GroupedMinimumCount && HasGroupRun(keys)) {
    RunGroupedWindow(control, contents, GroupColumns(keys));
    return nullptr;
  }
  return ShowPopup(control, contents, columns);
}
