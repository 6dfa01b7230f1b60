/*
 * Supplies the default contents of a value: its current text, or for entry i of n the content at
 * ratio i / (n - 1).
 */
#include "gui/MValue.h"

#include "richtext/MContent.h"
#include "widgets/MValueContent.h"

MContent MValue::GetContent() { return MContent(GetText(), ValueContentAlignment); }

void MValue::CustomizeTextEditor(MEditTextDialog&) {}

MContent MValue::GetAvailableValueContent(int index) {
  int n = GetAvailableValueCount();
  return GetRatioContent(n > 1 ? static_cast<double>(index) / (n - 1) : 0.0);
}
