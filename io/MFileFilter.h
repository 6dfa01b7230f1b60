#pragma once

#include "core/MList.h"
#include "core/MString.h"

// MFileFilter, declared further down after the helpers it needs:
//
// The file types a listing or a file dialog offers, tried in order; the filter owns its entries.
// A filter without entries accepts no file. One thread at a time.

// One entry of a file filter: a description for the user and the extensions it accepts (without
// the dot, sorted ignoring case). An empty extension list accepts every file.
struct MFileType {
  MString name;
  MStringList extensions;

  // True when the file name's extension is in the list (ignoring case), or the list is empty.
  bool Accepts(MString const& fileName) const;
};

class MFileFilter {
public:
  MFileFilter() = default;
  MFileFilter(MFileFilter const&) = delete;
  MFileFilter& operator=(MFileFilter const&) = delete;

  // Appends an entry; extensions is a ';'-separated list such as "wav;mp3;flac" (empty pieces are
  // dropped, an empty text accepts every file).
  void Add(MString const& description, MString const& extensions);
  // True when an entry accepts the file name.
  bool Accepts(MString const& fileName) const;

  MList<MFileType, MItemType::OwnedPointer> types;
};
