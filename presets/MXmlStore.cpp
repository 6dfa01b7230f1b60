/*
 * Moves fields between variables and the attributes of one XML item, in the direction given by the
 * saving flag. When saving, the scalar overloads delete an attribute whose value counts as the
 * default; when loading, they put that default back. The array methods make one key per element
 * and can also load from sub-items.
 */
#include "presets/MXmlStore.h"

#include <cmath>

#include "core/MLocale.h"

namespace {

// The name "Gain" with a first index of 1 puts element 0 under "Gain1".
MString ArrayKeyOf(MString const& name, int index) {
  MString key = name;
  key << MString::Printf("%d", index);
  return key;
}

// The text an array element is read from: a sub-item named like the key (its required "value")
// wins over the attribute. False when neither is there.
bool ArrayElementText(MXmlItem& item, MString const& key, MString& text) {
  // Once the sub-item exists there is no fallback to the attribute.
  if (MXmlItem* sub = item.GetExistingSubItem(key)) {
    text = sub->GetExistingAttribute(MString("value"));
    return true;
  }
  if (!item.HasAttribute(key)) return false;
  text = item.GetAttribute();
  return true;
}

}  // namespace

void MXmlStore::Store(MString const& name, double& value, double defaultValue) {
  if (saving) {
    // A NaN fails this test and is therefore written.
    if (std::fabs(value - defaultValue) < 1e-20)
      item->DeleteAttribute(name);
    else
      item->SetAttribute(name, value);
  } else if (item->HasAttribute(name)) {
    // GetAttribute without a name reads the attribute HasAttribute has just found, so no other
    // lookup may come between them.
    value = MLocale::StringToFloat(item->GetAttribute());
  } else {
    value = defaultValue;
  }
}

void MXmlStore::Store(MString const& name, double& value, double defaultValue, double min, double max) {
  // With a range of 0 to 10, a value of 12 is saved as 12 and loaded as 10.
  if (saving || !item->HasAttribute(name)) {
    Store(name, value, defaultValue);
    return;
  }
  double loaded = MLocale::StringToFloat(item->GetAttribute());
  // Written with comparisons so that a NaN stays a NaN.
  if (loaded > max) loaded = max;
  if (loaded < min) loaded = min;
  value = loaded;
}

void MXmlStore::Store(MString const& name, char& value, char defaultValue) {
  if (saving) {
    if ((value != 0) == (defaultValue != 0))
      item->DeleteAttribute(name);
    else
      item->SetAttribute(name, static_cast<int>(value));
  } else if (item->HasAttribute(name)) {
    // The cast keeps the low byte: 300 loads as 44.
    value = static_cast<char>(MLocale::StringToInteger(item->GetAttribute(), 10));
  } else {
    value = defaultValue;
  }
}

void MXmlStore::Store(MString const& name, MString& value, MString const& defaultValue) {
  if (saving) {
    if (MLocale::CompareStringsNoCS(value, defaultValue) == 0)
      item->DeleteAttribute(name);
    else
      item->SetAttribute(name, value);
  } else {
    value = item->GetAttribute(name, defaultValue);
  }
}

void MXmlStore::StoreFloats(float* values, int count, MString const& name, int first) {
  MString text;
  for (int i = 0; i < count; ++i) {
    MString const key = ArrayKeyOf(name, first + i);
    if (saving)
      item->SetAttribute(key, values[i]);
    else
      values[i] = ArrayElementText(*item, key, text) ? static_cast<float>(MLocale::StringToFloat(text)) : 0.0f;
  }
}

void MXmlStore::StoreChars(char* values, int count, MString const& name, int first, char defaultValue) {
  MString text;
  for (int i = 0; i < count; ++i) {
    MString const key = ArrayKeyOf(name, first + i);
    // Saving can go through the char overload of Store; loading cannot, since that overload does
    // not look at sub-items.
    if (saving)
      Store(key, values[i], defaultValue);
    else
      values[i] = ArrayElementText(*item, key, text) ? static_cast<char>(MLocale::StringToInteger(text, 10))
                                                      : defaultValue;
  }
}
