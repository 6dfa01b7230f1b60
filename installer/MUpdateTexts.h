#pragma once

// The update manager's ways of showing a text: translated, as a plain text content, or as rich
// text that keeps its mark-up as its text, so that what a window shows can be read back.
#include "core/MTranslator.h"
#include "io/MMLParser.h"
#include "richtext/MContent.h"

namespace MUpdateTexts {

inline MContent Text(MString const& text) { return MContent(text, MContent::SingleLine); }

inline MContent Markup(MString const& markup) {
  MContent content;
  content.Change().SetSTML(markup);
  content.Change().text = markup;
  return content;
}

}  // namespace MUpdateTexts
