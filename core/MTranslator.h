#pragma once

#include "core/MHashMap.h"
#include "core/MString.h"

// Translation table for user-visible texts: pairs of a source text and a context mapped to a
// translation. Lookups ignore the case of A-Z and diacritics. A process has at most one table,
// installed through MTranslator::Translator (null by default, and then every text is used as
// written). The table is filled before it is installed and is read-only afterwards, so Translate
// may run on any thread without a lock.
class MTranslator {
public:
  struct Item {
    MString text;
    MString context;
    MString translation;

    // Source texts first, then contexts, both in the case- and diacritic-insensitive order.
    int Compare(Item const& other) const;
  };

  // The installed translator, or null. Its owner deletes it and sets this back to null.
  static MTranslator* Translator;

  MTranslator() = default;
  MTranslator(MTranslator const&) = delete;
  MTranslator& operator=(MTranslator const&) = delete;

  // Adds a pair; a pair that is already present gets the new translation.
  void Add(MString const& text, MString const& context, MString const& translation);
  // The translation of the pair (shared), or the text itself when the pair is unknown.
  MString Translate(MString const& text, MString const& context) const;
  int GetCount() const { return items_.GetCount(); }

  // A message pattern as every message site uses it: translated with an empty context by the
  // installed translator, unchanged when none is installed.
  static MString TranslateMessage(MString const& pattern);

private:
  static constexpr int BucketCount = 256;
  static int BucketOf(MString const& text, MString const& context);

  MHashList<Item, MItemType::OwnedPointer, BucketCount> items_;
};

// A message text as every message site shows it: MTranslator::TranslateMessage of the text.
inline MString MTranslated(MString const& text) { return MTranslator::TranslateMessage(text); }
inline MString MTranslated(char const* text) { return MTranslator::TranslateMessage(MString(text)); }
