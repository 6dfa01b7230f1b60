/*
 * Decides by extension, ignoring case, whether a file name passes a list of types; adding a type
 * sorts its extensions, since the lookup is a binary search in that same order.
 */
#include "io/MFileFilter.h"

#include <memory>

#include "core/MLocale.h"
#include "io/MPathFormat.h"

bool MFileType::Accepts(MString const& fileName) const {
  if (extensions.GetCount() == 0) return true;
  MString const extension = MPathFormat<0>::ExtractExtension(fileName);
  return extensions.list.BinarySearch(extension, MStringOrderNoCS()) >= 0;
}

void MFileFilter::Add(MString const& description, MString const& extensions) {
  auto owned = std::make_unique<MFileType>();
  MFileType* type = owned.get();
  // Ownership is released only after the list has the pointer, so a throw here still frees the
  // entry.
  types.Add(type);
  owned.release();
  type->name = description;
  if (!extensions.IsEmpty()) {
    extensions.Split(MChar(';'), type->extensions);
    type->extensions.list.Sort(MStringOrderNoCS());
  }
}

bool MFileFilter::Accepts(MString const& fileName) const {
  for (int i = 0; i < types.GetCount(); ++i) {
    if (types[i]->Accepts(fileName)) return true;
  }
  return false;
}
