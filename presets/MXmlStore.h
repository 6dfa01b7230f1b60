#pragma once

#include <type_traits>

#include "core/MArray.h"
#include "core/MList.h"
#include "core/MString.h"
#include "io/MXmlItem.h"

// The two-way serializer of editable objects: an object writes one Store(MXmlStore&) that makes
// one call per field, and the same calls write the fields into the item (saving) or read them
// back (loading). Saving leaves out a value equal to its default and deletes an attribute the item
// already had for it; loading gives the default for an absent attribute. StoreEnum and the float
// arrays are the exceptions: they always write, and read "unchanged" and 0 for what is absent.
// Names are looked up as MXmlItem looks them up (ignoring case and diacritics). Made on the
// caller's stack; borrows the item.
class MXmlStore {
public:
  MXmlStore(char saving, MXmlItem& item) : saving(saving), item(&item) {}

  // Doubles equal within 1e-20 count as equal; written in general notation, 12 digits.
  void Store(MString const& name, double& value, double defaultValue);
  // Loading clamps a present value into min..max (a NaN passes); an absent one takes the
  // default unclamped. Saving writes the value unclamped.
  void Store(MString const& name, double& value, double defaultValue, double min, double max);
  // Flags and small numbers: equal when both are zero or both non-zero; the low byte is loaded.
  void Store(MString const& name, char& value, char defaultValue);
  // Equal ignoring case.
  void Store(MString const& name, MString& value, MString const& defaultValue);

  // E is an enumeration struct with Enum, Names and ParseString. Always written; an absent
  // attribute leaves the field as it is.
  template <class E>
  void StoreEnum(MString const& name, typename E::Enum& value) {
    if (saving)
      item->SetAttribute(name, MString(E::Names[value]));
    else
      value = item->GetAttributeEnum<E>(name, value);
  }
  // Written only when different from the default (an attribute already there stays); absent
  // loads the default.
  template <class E>
  void StoreEnumNoDefault(MString const& name, typename E::Enum& value, typename E::Enum defaultValue) {
    if (saving) {
      if (value != defaultValue) item->SetAttribute(name, MString(E::Names[value]));
    } else {
      value = item->GetAttributeEnum<E>(name, defaultValue);
    }
  }

  // A list of owned elements with a Store member, one sub-item called name per element.
  // Loading appends (after emptying the list when clear is set) one default-made element per
  // sub-item of that name, in document order.
  template <class L>
  void StoreList(L& list, MString const& name, char clear) {
    using Element = std::remove_pointer_t<typename L::Item>;
    if (saving) {
      for (int i = 0; i < list.GetCount(); ++i) {
        MXmlStore sub(saving, *new MXmlItem(*item, name));
        list[i]->Store(sub);
      }
      return;
    }
    if (clear) list.Clear(false, true);
    MXmlItem::Iterator walk;
    walk.Reset(*item, name);
    while (MXmlItem* child = walk.GetNext()) {
      auto* element = new Element();
      list.Add(element);
      MXmlStore sub(saving, *child);
      element->Store(sub);
    }
  }

  // Arrays: the keys are name + decimal(first + i). Loading also accepts a sub-item named like
  // the key holding the number in its required "value"; it wins over an attribute. The count
  // must not exceed N.
  // Floats: always written, fixed with six decimals; absent reads 0.
  template <int N>
  void StoreArrayOfTypesWithCount(MArray<float, N>& array, int count, MString const& name, int first) {
    StoreFloats(array.items, count, name, first);
  }
  // Chars: each as Store of a char with the default.
  template <int N>
  void StoreArrayOfTypesWithCount(MArray<char, N>& array, int count, MString const& name, int first,
                                  char defaultValue) {
    StoreChars(array.items, count, name, first, defaultValue);
  }
  template <int N>
  void StoreArrayOfTypes(MArray<float, N>& array, MString const& name, int first) {
    StoreFloats(array.items, N, name, first);
  }

  char saving;
  MXmlItem* item;

private:
  void StoreFloats(float* values, int count, MString const& name, int first);
  void StoreChars(char* values, int count, MString const& name, int first, char defaultValue);
};
