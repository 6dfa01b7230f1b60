// The mark-up callbacks of the rich-text document: a stack machine of text styles, the rules
// that open paragraphs, tables and bullets, objects with their attributes, and tag sets.
#include "core/MLocale.h"
#include "core/MStdIcon.h"
#include "richtext/MSTML.h"
#include "richtext/MSTMLObject.h"
#include "richtext/MSTMLParagraph.h"
#include "richtext/MSTMLTableRow.h"

namespace {

using AttributeList = MSTML::AttributeList;

// Sets using other sets nest at most this deep; deeper uses are dropped like exhausted replays.
constexpr int MaxReplayDepth = 64;

// Other covers every name not found in kTags; ProcessTag treats such a tag as the use of a tag
// set.
enum class Tag {
  Bold, Italic, Small, Large1, Large2, Large3, Large4, Normal, ColorDefault, ColorRed, ColorGreen, ColorBlue,
  Highlight, Alpha, Left, Center, Right, Justify, Paragraph, Header1, Header2, Row, Cell, Bullet, Image, Rule,
  Rectangle, Indicator, Other,
};

// One row of the lookup table. The name tagset has no row because ProcessTag handles it before the
// lookup.
struct TagName {
  char const* name;
  Tag tag;
};

constexpr TagName kTags[] = {
    {"b", Tag::Bold},        {"i", Tag::Italic},        {"s", Tag::Small},         {"l1", Tag::Large1},
    {"l2", Tag::Large2},     {"l3", Tag::Large3},       {"l4", Tag::Large4},       {"normal", Tag::Normal},
    {"cd", Tag::ColorDefault}, {"cred", Tag::ColorRed}, {"cgreen", Tag::ColorGreen}, {"cblue", Tag::ColorBlue},
    {"ci", Tag::Highlight},  {"alpha", Tag::Alpha},     {"left", Tag::Left},       {"center", Tag::Center},
    {"right", Tag::Right},   {"justify", Tag::Justify}, {"p", Tag::Paragraph},     {"header1", Tag::Header1},
    {"header2", Tag::Header2}, {"tr", Tag::Row},        {"td", Tag::Cell},         {"li", Tag::Bullet},
    {"img", Tag::Image},     {"hline", Tag::Rule},      {"rectangle", Tag::Rectangle}, {"indicator", Tag::Indicator},
};

// Uses the same MLocale comparison as the set names in ReplayTagSets, so built-in names and set
// names match by one rule.
bool Named(MString const& name, char const* literal) { return MLocale::CompareStringsNoCS(name, MString(literal)) == 0; }

// Linear search in table order; the first match decides.
Tag Lookup(MString const& name) {
  for (TagName const& t : kTags)
    if (Named(name, t.name)) return t.tag;
  return Tag::Other;
}

int Decimal(MString const& text) { return MSTMLSaturate(MLocale::StringToInteger(text, 10)); }
// Base 16 serves fillalpha and borderalpha, while the alpha of rules and of text goes through
// Decimal: the text 80 means 128 here and 80 there.
int Hexadecimal(MString const& text) { return MSTMLSaturate(MLocale::StringToInteger(text, 16)); }

// ---- attribute groups: each reads the list in its (sorted) order, a later attribute winning ----

void ReadItem(MSTMLItem& item, AttributeList& attributes) {
  for (int i = 0; i < attributes.GetCount(); ++i) {
    MAttribute const& a = *attributes[i];
    if (Named(a.name, "invert"))
      item.invert = Decimal(a.value) != 0;
    else if (Named(a.name, "fillalpha"))
      item.fillAlpha = static_cast<unsigned char>(Hexadecimal(a.value));
    else if (Named(a.name, "fill"))
      item.fillColor = MColor::ParseString(a.value);
  }
}

// Touches the single-line bit alone, so the alignment bits set by CreateParagraph survive: 0x13
// with singleline 0 becomes 0x03. That also lets one paragraph opt out of the document's
// singleLine setting.
void ReadParagraph(MSTMLParagraph& paragraph, AttributeList& attributes) {
  for (int i = 0; i < attributes.GetCount(); ++i) {
    MAttribute const& a = *attributes[i];
    if (!Named(a.name, "singleline")) continue;
    if (Decimal(a.value) != 0)
      paragraph.flags = static_cast<char>(paragraph.flags | MFont::SingleLine);
    else
      paragraph.flags = static_cast<char>(paragraph.flags & ~MFont::SingleLine);
  }
  ReadItem(paragraph, attributes);
}

// Reads the attributes common to objects. The reader for the particular object then walks the same
// list again; each reader passes over names it doesn't know.
void ReadObject(MSTMLObject& object, AttributeList& attributes) {
  for (int i = 0; i < attributes.GetCount(); ++i) {
    MAttribute const& a = *attributes[i];
    if (Named(a.name, "width"))
      object.declaredWidth.ParseString(a.value);
    else if (Named(a.name, "height"))
      object.declaredHeight.ParseString(a.value);
    else if (Named(a.name, "align"))
      object.horizontalPlacement = MHorizontalObjectLayout::ParseString(a.value);
    else if (Named(a.name, "valign"))
      object.verticalPlacement = MVerticalObjectLayout::ParseString(a.value);
  }
}

// Kind and number are written in pairs, so when a tag names several sources the last one in the
// list replaces the earlier one completely.
void ReadImage(MSTMLImage& image, AttributeList& attributes) {
  for (int i = 0; i < attributes.GetCount(); ++i) {
    MAttribute const& a = *attributes[i];
    if (Named(a.name, "id")) {
      image.sourceKind = MSTMLImage::DocumentImage;
      image.sourceNumber = a.value.FourCC();
    } else if (Named(a.name, "number")) {
      image.sourceKind = MSTMLImage::DocumentImage;
      image.sourceNumber = Decimal(a.value);
    } else if (Named(a.name, "icon")) {
      image.sourceKind = MSTMLImage::Icon;
      image.sourceNumber = MStdIcon::ParseString(a.value);
    } else if (Named(a.name, "bitmap")) {
      image.sourceKind = MSTMLImage::MessageBitmap;
      image.sourceNumber = MStdBitmap::ParseString(a.value);
    }
  }
}

// The colour is a standard colour number here, whereas ReadColors stores a full MColor for
// rectangles and gauges.
void ReadRule(MSTMLLine& rule, AttributeList& attributes) {
  for (int i = 0; i < attributes.GetCount(); ++i) {
    MAttribute const& a = *attributes[i];
    if (Named(a.name, "size"))
      rule.thickness = Decimal(a.value);
    else if (Named(a.name, "color"))
      rule.color = MStdColor::ParseString(a.value);
    else if (Named(a.name, "alpha"))
      rule.alpha = static_cast<unsigned char>(Decimal(a.value));
    else if (Named(a.name, "hspace"))
      rule.horizontalSpace = Decimal(a.value);
    else if (Named(a.name, "vspace"))
      rule.verticalSpace = Decimal(a.value);
  }
}

// Fill and border colours of rectangles and gauges.
template <class Object>
void ReadColors(Object& object, MAttribute const& a) {
  if (Named(a.name, "color"))
    object.color = MColor::ParseString(a.value);
  else if (Named(a.name, "bordercolor"))
    object.borderColor = MColor::ParseString(a.value);
}

void ReadRectangle(MSTMLRectangle& rectangle, AttributeList& attributes) {
  for (int i = 0; i < attributes.GetCount(); ++i) ReadColors(rectangle, *attributes[i]);
}

// Each number goes into its own field without looking at the others, so the order of value, min,
// max and middle in the list has no influence.
void ReadIndicator(MSTMLIndicator& indicator, AttributeList& attributes) {
  for (int i = 0; i < attributes.GetCount(); ++i) {
    MAttribute const& a = *attributes[i];
    ReadColors(indicator, a);
    if (Named(a.name, "value"))
      indicator.value = MLocale::StringToFloat(a.value);
    else if (Named(a.name, "min"))
      indicator.min = MLocale::StringToFloat(a.value);
    else if (Named(a.name, "max"))
      indicator.max = MLocale::StringToFloat(a.value);
    else if (Named(a.name, "middle"))
      indicator.middle = MLocale::StringToFloat(a.value);
  }
}

// Unlike ReadCell and ReadParagraph this doesn't end in ReadItem, so invert, fill and fillalpha
// are not read for a row.
void ReadRow(MSTMLTableRow& row, AttributeList& attributes) {
  for (int i = 0; i < attributes.GetCount(); ++i) {
    MAttribute const& a = *attributes[i];
    if (Named(a.name, "height"))
      row.rowHeight.ParseString(a.value);
    else if (Named(a.name, "padding"))
      row.padding = static_cast<short>(Decimal(a.value));
    else if (Named(a.name, "cellspaces"))
      row.cellSpaces = static_cast<short>(Decimal(a.value));
    else if (Named(a.name, "border"))
      row.border = static_cast<short>(Decimal(a.value));
    else if (Named(a.name, "borderalpha"))
      row.borderAlpha = static_cast<unsigned char>(Hexadecimal(a.value));
  }
}

// A width of 0% is stored as a percent of 0, which the row later takes as a request for an equal
// share of the percentage the other cells leave.
void ReadCell(MSTMLTableCell& cell, AttributeList& attributes) {
  for (int i = 0; i < attributes.GetCount(); ++i) {
    MAttribute const& a = *attributes[i];
    if (Named(a.name, "width"))
      cell.width.ParseString(a.value);
    else if (Named(a.name, "valign"))
      cell.verticalPlacement = MVerticalObjectLayout::ParseString(a.value);
    else if (Named(a.name, "padding"))
      cell.padding = static_cast<short>(Decimal(a.value));
    else if (Named(a.name, "border"))
      cell.border = static_cast<short>(Decimal(a.value));
    else if (Named(a.name, "autosize"))
      cell.autosize = Decimal(a.value) != 0;
    else if (Named(a.name, "borderalpha"))
      cell.borderAlpha = static_cast<unsigned char>(Hexadecimal(a.value));
  }
  ReadItem(cell, attributes);
}

// Marks a tag set as being replayed for one scope, also when a replayed tag throws.
class ReplayScope {
public:
  // The flag stops this set from re-entering itself; the counter limits how deep different sets
  // can nest.
  ReplayScope(MSTML::TagSet& set, int& depth) : set_(set), depth_(depth) {
    set_.replaying = true;
    ++depth_;
  }
  // A copy would run the destructor a second time, clearing the flag early and lowering the depth
  // twice.
  ReplayScope(ReplayScope const&) = delete;
  ReplayScope& operator=(ReplayScope const&) = delete;
  // Also runs on the early return in ReplayTagSets when the budget is used up, so neither the flag
  // nor the depth stays raised.
  ~ReplayScope() {
    set_.replaying = false;
    --depth_;
  }

private:
  MSTML::TagSet& set_;
  int& depth_;
};

}  // namespace

// Gives each style stack one base entry that closing tags never pop, so SetParagraphWordStyle can
// read the top without a check. The base -1 leaves font and colour to the paint state.
void MSTML::InitializeState() {
  fontStack_.Clear();
  fontStack_.Add(-1);
  colorStack_.Clear();
  colorStack_.Add(-1);
  alphaStack_.Clear();
  alphaStack_.Add(255);
  highlightDepth_ = 0;
  currentContainer_ = this;
  currentParagraph_ = nullptr;
  // Points at an entry of tagSets_ while a set is being recorded, so it has to be reset together
  // with that list.
  recording_ = nullptr;
  alignment_ = MFont::AlignJustify;
  tagSets_.Clear();
  rowStack_.Clear();
  // Replaying only lowers this counter, so it bounds the replayed tags of the whole parse and not
  // those of a single use.
  replaysLeft_ = ReplayBudget;
  replayDepth_ = 0;
}

// ---- paragraphs and runs ----

void MSTML::CreateParagraph() {
  // Between the cells of an open row there is no container. currentParagraph_ is null there as
  // well, which is why callers test it again after this call.
  if (!currentContainer_) return;
  auto* paragraph = new MSTMLParagraph;
  // The alignment comes from the last alignment tag, not from the enclosing paragraph.
  paragraph->flags = static_cast<char>(alignment_ | (singleLine ? MFont::SingleLine : 0));
  currentContainer_->children.Add(paragraph);
  currentParagraph_ = paragraph;
  // SetParagraphWordStyle and ProcessText index the last word unchecked, so the first word must
  // exist before either runs.
  paragraph->words.Add(new MSTMLWord);
  SetParagraphWordStyle();
}

// Makes sure the last word is an empty one in the current style, opening a paragraph if needed.
void MSTML::CreateParagraphWord() {
  if (!currentParagraph_) CreateParagraph();
  if (!currentParagraph_) return;
  auto& words = currentParagraph_->words;
  // An empty last word is restyled instead of being followed by another, so b and then i before
  // any text leave one word, in the italic font on top of the stack.
  if (!words[words.GetCount() - 1]->text.IsEmpty()) words.Add(new MSTMLWord);
  SetParagraphWordStyle();
}

// Needs a current container, which ProcessTag checks: the paragraph is dereferenced without a
// test. The word takes over the object.
void MSTML::CreateParagraphWord(MSTMLObject& object) {
  CreateParagraphWord();
  MSTMLWord& word = *currentParagraph_->words[currentParagraph_->words.GetCount() - 1];
  // The space gives the object its single character position and makes the word non-empty. Without
  // it the second CreateParagraphWord call would reuse this word and later text would be appended
  // to the object.
  word.text = MString(" ");
  word.object = &object;
  // Later text starts a new run after the object.
  CreateParagraphWord();
}

// Copies the tops of the stacks into the last word. Words that already have text keep their values
// when later tags change the stacks.
void MSTML::SetParagraphWordStyle() {
  MSTMLWord& word = *currentParagraph_->words[currentParagraph_->words.GetCount() - 1];
  word.color = colorStack_[colorStack_.GetCount() - 1];
  word.alpha = alphaStack_[alphaStack_.GetCount() - 1];
  word.font = fontStack_[fontStack_.GetCount() - 1];
  word.highlight = highlightDepth_ > 0;
}

void MSTML::ProcessParagraph(AttributeList& attributes, char closing) {
  // Closing only forgets the paragraph. The next text or style tag opens another one with the
  // current alignment.
  if (closing) {
    currentParagraph_ = nullptr;
    return;
  }
  if (!currentContainer_) return;
  CreateParagraph();
  ReadParagraph(*currentParagraph_, attributes);
}

// Closing pops the top entry whatever font the tag names: after b, i and a closing b the stack
// holds -1 and Bold, so the text goes on in bold.
void MSTML::ProcessTextStyle(MStdFont::Enum font, char closing) {
  if (!closing)
    fontStack_.Add(font);
  else if (fontStack_.GetCount() > 1)
    fontStack_.Delete(fontStack_.GetCount() - 1);
  // The new run also opens a paragraph when none is open, so a style tag alone is enough to create
  // one.
  if (currentContainer_) CreateParagraphWord();
}

// Colours have a stack of their own, so colour and font tags can overlap freely: closing b inside
// cred leaves the red in place.
void MSTML::ProcessTextColor(MStdColor::Enum color, char closing) {
  if (!closing)
    colorStack_.Add(color);
  else if (colorStack_.GetCount() > 1)
    colorStack_.Delete(colorStack_.GetCount() - 1);
  if (currentContainer_) CreateParagraphWord();
}

void MSTML::ProcessTextAlpha(AttributeList& attributes, char closing) {
  if (!closing) {
    // Without a value attribute the text is opaque. The entry is pushed all the same, so that the
    // closing tag has its own entry to pop.
    int value = 255;
    for (int i = 0; i < attributes.GetCount(); ++i) {
      // The first value found decides here, in contrast to the attribute readers above.
      if (Named(attributes[i]->name, "value")) {
        value = Decimal(attributes[i]->value);
        break;
      }
    }
    alphaStack_.Add(static_cast<unsigned char>(value));
  } else if (alphaStack_.GetCount() > 1) {
    alphaStack_.Delete(alphaStack_.GetCount() - 1);
  }
  if (currentContainer_) CreateParagraphWord();
}

// Counts nesting instead of keeping a stack: after two opening tags and one closing tag the depth
// is 1 and text is still highlighted.
void MSTML::ProcessHighlight(char closing) {
  highlightDepth_ += closing ? -1 : 1;
  if (currentContainer_) CreateParagraphWord();
}

void MSTML::ProcessTextHorizontalLayout(char alignment, AttributeList& attributes, char closing) {
  if (closing) {
    currentParagraph_ = nullptr;
    return;
  }
  // Set before the container test, so an alignment tag between two cells still applies to
  // paragraphs created in the next cell. The closing tag doesn't restore the former value; it
  // stays until another alignment tag.
  alignment_ = alignment;
  if (!currentContainer_) return;
  CreateParagraph();
  ReadParagraph(*currentParagraph_, attributes);
}

// A heading is made from the paragraph and style rules, without a type of its own.
void MSTML::ProcessHeader(MStdFont::Enum font, AttributeList& attributes, char closing) {
  if (!closing) {
    if (currentParagraph_) {
      // The first of the two stays empty: a blank line above the heading.
      ProcessParagraph(attributes, 0);
      ProcessParagraph(attributes, 0);
    }
    // If paragraphs were just started, this restyles the empty first word of the second one; if
    // none was open, it opens the heading's paragraph.
    ProcessTextStyle(font, 0);
  } else {
    // The font is popped before the new paragraphs start, so the blank line below the heading has
    // the height of the surrounding font and the text after it is set in that font.
    ProcessTextStyle(font, 1);
    ProcessParagraph(attributes, 0);
    ProcessParagraph(attributes, 0);
  }
}

// Appends to the last word, so text that arrives in several calls without a tag between them forms
// one run. Text between the cells of a row is dropped.
bool MSTML::ProcessText(MString text) {
  if (!currentContainer_) return false;
  if (!currentParagraph_) CreateParagraph();
  auto& words = currentParagraph_->words;
  MSTMLWord& last = *words[words.GetCount() - 1];
  // A single empty word means that the paragraph has no content yet, so leading whitespace is cut.
  // After an object or an earlier run there is more than one word, and the space is kept as a
  // separator.
  if (words.GetCount() == 1 && last.text.IsEmpty()) {
    CutOffClassificators::Whitespace whitespace;
    text.CutOffFromBeginningT(whitespace);
  }
  if (!text.IsEmpty()) last.text << text;
  return false;
}

// ---- tables and bullets ----

void MSTML::ProcessTableRow(AttributeList& attributes, char closing) {
  if (closing) {
    // Rows and bullets share this stack, so the tag closes whichever was opened last. With nothing
    // open it is ignored.
    if (rowStack_.GetCount() > 0) CloseRow();
    return;
  }
  // A row beyond the nesting limit is dropped too. Its text then flows into the container already
  // open, because ProcessTableCell ignores cells while the top of the stack is null.
  if (!currentContainer_ || rowStack_.GetCount() >= MaxNesting) {
    // Between the cells of a row there is nowhere to put a row: ignore it and its closing tag.
    rowStack_.Add(nullptr);
    return;
  }
  auto* row = new MSTMLTableRow;
  currentContainer_->children.Add(row);
  rowStack_.Add(row);
  ReadRow(*row, attributes);
  // A row holds cells only, so until the first cell opens there is no container and text or
  // objects are dropped.
  currentContainer_ = nullptr;
  currentParagraph_ = nullptr;
}

// Needs a non-empty stack; both callers see to that.
void MSTML::CloseRow() {
  MSTMLTableRow* closed = rowStack_[rowStack_.GetCount() - 1];
  rowStack_.Delete(rowStack_.GetCount() - 1);
  if (!closed) return;  // the closing tag of an ignored row or bullet
  if (rowStack_.GetCount() == 0) {
    currentContainer_ = this;
  } else {
    MSTMLTableRow* outer = rowStack_[rowStack_.GetCount() - 1];
    // A nested row can open only inside a cell, which is the last one of the outer row, so that
    // cell becomes the container again.
    currentContainer_ = outer && outer->cells.GetCount() > 0 ? outer->cells[outer->cells.GetCount() - 1] : nullptr;
  }
  // Text after the row must begin a new paragraph behind it, not continue one from inside a cell.
  currentParagraph_ = nullptr;
}

void MSTML::ProcessTableCell(AttributeList& attributes, char closing) {
  if (rowStack_.GetCount() == 0) return;
  MSTMLTableRow* row = rowStack_[rowStack_.GetCount() - 1];
  // Cells of an ignored row are ignored with it, and the current container stays as it is.
  if (!row) return;
  if (closing) {
    if (row->cells.GetCount() > 0) {
      // Whatever comes before the next cell or the end of the row has no place, so it is dropped.
      currentContainer_ = nullptr;
      currentParagraph_ = nullptr;
    }
    return;
  }
  // Opening a cell replaces the container without regard to the previous cell, so the closing tag
  // of a cell may be left out.
  auto* cell = new MSTMLTableCell;
  row->cells.Add(cell);
  ReadCell(*cell, attributes);
  currentContainer_ = cell;
  currentParagraph_ = nullptr;
}

// Builds a bullet as a table row of two cells, the icon and the text, so that wrapped lines stay
// clear of the icon.
void MSTML::ProcessBullet(AttributeList& attributes, char closing) {
  if (closing) {
    // A closing bullet without an open row or bullet is an error ("Index out of range.").
    if (rowStack_.GetCount() == 0) rowStack_.Delete(rowStack_.GetCount() - 1);
    CloseRow();
    return;
  }
  // Same rule as for rows: the null entry absorbs the closing tag that belongs to this bullet.
  if (!currentContainer_ || rowStack_.GetCount() >= MaxNesting) {
    rowStack_.Add(nullptr);
    return;
  }
  int size = 2;
  for (int i = 0; i < attributes.GetCount(); ++i)
    if (Named(attributes[i]->name, "size")) size = Decimal(attributes[i]->value);
  auto* row = new MSTMLTableRow;
  currentContainer_->children.Add(row);
  rowStack_.Add(row);

  auto* bulletCell = new MSTMLTableCell;
  // Autosize makes the row measure the icon and give this cell that width plus its frame.
  bulletCell->autosize = true;
  bulletCell->verticalPlacement = MVerticalObjectLayout::Center;
  auto* bullet = new MSTMLImage;
  bullet->sourceKind = MSTMLImage::Icon;
  // Every size other than 1 and 2, for example 0 or 7, selects Bullet3.
  bullet->sourceNumber = size == 1 ? MStdIcon::Bullet1 : size == 2 ? MStdIcon::Bullet2 : MStdIcon::Bullet3;
  bullet->horizontalPlacement = MHorizontalObjectLayout::Left;
  bullet->verticalPlacement = MVerticalObjectLayout::Center;
  // The icon is a direct child of the cell, not a word in a paragraph, so no line layout takes
  // part.
  bulletCell->children.Add(bullet);
  row->cells.Add(bulletCell);

  auto* textCell = new MSTMLTableCell;
  row->cells.Add(textCell);
  // The text cell stays the container until CloseRow, so a bullet opened before that nests inside
  // it.
  currentContainer_ = textCell;
  currentParagraph_ = nullptr;
}

// ---- objects ----

void MSTML::AppendObject(MSTMLObject* object, AttributeList& attributes) {
  // Callers must have checked the container. The object becomes a child beside the paragraphs, not
  // a word within one.
  currentContainer_->children.Add(object);
  ReadObject(*object, attributes);
}

// ---- tag sets ----

void MSTML::ProcessTagSet(AttributeList& attributes, char closing) {
  if (closing) {
    // Only the recording ends; the set stays in tagSets_ for later use.
    recording_ = nullptr;
    return;
  }
  auto* set = new TagSet;
  for (int i = 0; i < attributes.GetCount(); ++i)
    if (Named(attributes[i]->name, "name")) set->name = attributes[i]->value;
  tagSets_.Add(set);
  // An opening tagset during a recording moves the recording to the new set, so sets never contain
  // other sets, only uses of them by name.
  recording_ = set;
}

// Runs the recorded tags of each set with this name, in the order the sets were defined. For a
// closing tag each set runs backwards with its opening tags turned into closing ones: b, cred is
// undone as cred, b.
void MSTML::ReplayTagSets(MString const& name, char closing) {
  if (replayDepth_ >= MaxReplayDepth) return;
  int const setCount = tagSets_.GetCount();
  for (int i = 0; i < setCount; ++i) {
    TagSet& set = *tagSets_[i];
    // A set replayed inside its own replay (directly or through other sets) would never end.
    if (set.replaying || MLocale::CompareStringsNoCS(set.name, name) != 0) continue;
    ReplayScope scope(set, replayDepth_);
    int const count = set.tags.GetCount();
    for (int k = 0; k < count; ++k) {
      TagSet::Tag& tag = *set.tags[closing ? count - 1 - k : k];
      // A recorded closing tag already ran when the set was opened and has nothing to undo.
      if (closing && tag.closing) continue;
      // Depth and the replaying flag don't limit breadth: in ten sets that each use the previous
      // one twice, the first is replayed 512 times. The shared budget cuts such growth off.
      if (replaysLeft_ <= 0) return;
      --replaysLeft_;
      // Goes back through the dispatcher, so a recorded name that is itself a set starts a nested
      // replay.
      ProcessTag(tag.name, tag.attributes, closing ? 1 : (tag.closing ? 1 : 0));
    }
  }
}

bool MSTML::ProcessTag(MString name, AttributeList& attributes, char closing) {
  // Tested before the recording check; otherwise the closing tagset would be recorded like any
  // other tag and the recording would never end.
  bool const isTagSet = Named(name, "tagset");
  if (!isTagSet && recording_) {
    auto* tag = new TagSet::Tag;
    tag->name = name;
    tag->attributes = attributes;
    tag->closing = closing != 0;
    recording_->tags.Add(tag);
    return false;
  }
  if (isTagSet) {
    ProcessTagSet(attributes, closing);
    return false;
  }
  switch (Lookup(name)) {
    case Tag::Bold: ProcessTextStyle(MStdFont::Bold, closing); break;
    case Tag::Italic: ProcessTextStyle(MStdFont::Italic, closing); break;
    case Tag::Small: ProcessTextStyle(MStdFont::Small, closing); break;
    case Tag::Large1: ProcessTextStyle(MStdFont::Large1, closing); break;
    case Tag::Large2: ProcessTextStyle(MStdFont::Large2, closing); break;
    case Tag::Large3: ProcessTextStyle(MStdFont::Large3, closing); break;
    case Tag::Large4: ProcessTextStyle(MStdFont::Large4, closing); break;
    case Tag::Normal: ProcessTextStyle(MStdFont::Normal, closing); break;
    // Pushes the standard text colour explicitly, which differs from the base entry -1 that leaves
    // the choice to the paint state.
    case Tag::ColorDefault: ProcessTextColor(MStdColor::Text, closing); break;
    case Tag::ColorRed: ProcessTextColor(MStdColor::Red, closing); break;
    case Tag::ColorGreen: ProcessTextColor(MStdColor::Green, closing); break;
    case Tag::ColorBlue: ProcessTextColor(MStdColor::Blue, closing); break;
    case Tag::Highlight: ProcessHighlight(closing); break;
    case Tag::Alpha: ProcessTextAlpha(attributes, closing); break;
    // Left has no alignment bits, hence the plain 0.
    case Tag::Left: ProcessTextHorizontalLayout(0, attributes, closing); break;
    case Tag::Center: ProcessTextHorizontalLayout(MFont::AlignCenter, attributes, closing); break;
    case Tag::Right: ProcessTextHorizontalLayout(MFont::AlignRight, attributes, closing); break;
    case Tag::Justify: ProcessTextHorizontalLayout(MFont::AlignJustify, attributes, closing); break;
    case Tag::Paragraph: ProcessParagraph(attributes, closing); break;
    case Tag::Header1: ProcessHeader(MStdFont::Large1, attributes, closing); break;
    case Tag::Header2: ProcessHeader(MStdFont::Large2, attributes, closing); break;
    case Tag::Row: ProcessTableRow(attributes, closing); break;
    case Tag::Cell: ProcessTableCell(attributes, closing); break;
    case Tag::Bullet: ProcessBullet(attributes, closing); break;
    case Tag::Image:
      // An object is complete with its opening tag, so a closing one is only looked up as a tag
      // set name.
      if (closing) {
        ReplayTagSets(name, closing);
      } else if (currentContainer_) {
        auto* image = new MSTMLImage;
        // These defaults are set before ReadObject so that align and valign can override them.
        image->horizontalPlacement = MHorizontalObjectLayout::Left;
        image->verticalPlacement = MVerticalObjectLayout::Center;
        // An image joins the text flow as a word, while the other objects go through AppendObject.
        CreateParagraphWord(*image);
        ReadObject(*image, attributes);
        ReadImage(*image, attributes);
      }
      break;
    case Tag::Rule:
      if (closing) {
        ReplayTagSets(name, closing);
      } else if (currentContainer_) {
        auto* rule = new MSTMLLine;
        AppendObject(rule, attributes);
        ReadRule(*rule, attributes);
        // Without this, text after the rule would continue in the paragraph above it.
        currentParagraph_ = nullptr;
      }
      break;
    case Tag::Rectangle:
      if (closing) {
        ReplayTagSets(name, closing);
      } else if (currentContainer_) {
        auto* rectangle = new MSTMLRectangle;
        AppendObject(rectangle, attributes);
        ReadRectangle(*rectangle, attributes);
      }
      break;
    case Tag::Indicator:
      if (closing) {
        ReplayTagSets(name, closing);
      } else if (currentContainer_) {
        auto* indicator = new MSTMLIndicator;
        AppendObject(indicator, attributes);
        ReadIndicator(*indicator, attributes);
      }
      break;
    case Tag::Other: ReplayTagSets(name, closing); break;
  }
  return false;
}
