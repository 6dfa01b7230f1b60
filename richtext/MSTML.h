#pragma once

#include "core/MList.h"
#include "core/MString.h"
#include "io/MAttribute.h"
#include "io/MMLParser.h"
#include "richtext/MSTMLItem.h"

class MBitmap;
class MDrawer;
class MSTMLObject;
class MSTMLParagraph;
class MSTMLTableRow;

// A rich-text document: the root container of the item tree and the parser of the mark-up (STML)
// that builds it. Parse once (the constructor or Load), then measure (GetHeight, GetWidth,
// GetMinimalHeight) and paint (Paint) into any drawer as often as needed; nothing is cached
// between calls. Owns its items; the bitmaps of the image table are borrowed and must outlive the
// document. One thread at a time.
//
// Tags are matched without regard to case; an unknown tag is looked up among the tag sets and
// otherwise ignored. Mark-up may come from a payload, so a tag set is never replayed inside its
// own replay and one Load replays a bounded number of recorded tags. Malformed mark-up throws
// the tokenizer's MException and keeps the items made so far.
class MSTML : public MSTMLContainer, public MMLParser<MAttribute, MList<MAttribute, MItemType::OwnedPointer>> {
public:
  using AttributeList = MList<MAttribute, MItemType::OwnedPointer>;

  // A named list of recorded tags, replayed where a tag of its name is used.
  struct TagSet {
    struct Tag {
      MString name;
      AttributeList attributes;
      bool closing = false;
    };
    MString name;
    MList<Tag, MItemType::OwnedPointer> tags;
    bool replaying = false;
  };

  // Recorded tags one Load replays at most: sets that use other sets can multiply without end.
  static constexpr int ReplayBudget = 65536;
  // Rows and bullets open at once at most. Deeper ones are ignored with their closing tags and
  // their content stays in the cell around them, so measuring and painting, which recurse through
  // the rows, have a bounded depth.
  static constexpr int MaxNesting = 256;

  // An empty document: no items, an empty image table, alignment and single-line flag 0.
  MSTML();
  // An empty document that loads text.
  explicit MSTML(MString const& text);
  // A copy of the items, the image table and the single-line flag, with an empty parse state.
  MSTML(MSTML const& other);
  MSTML& operator=(MSTML const&) = delete;
  ~MSTML() override;

  // Parses text and appends its items to the document.
  void Load(MString const& text);
  // Back to the parse state of a fresh Load: one entry on each style stack, the document as the
  // current container, justified paragraphs, no rows and no tag sets.
  void InitializeState();

  // ---- measuring and painting ----

  // A font of -1 is the normal font; a colour with alpha 0 takes the drawer's text colour.
  void Paint(MDrawer& drawer, MRectT<int> rect, char inverted, MStdFont::Enum font, MColor color);
  // The height at width; usedWidth, when not null, gets the width really used.
  int GetHeight(MDrawer& drawer, int width, int* usedWidth, MStdFont::Enum font);
  // The narrowest width at which the document stays within height (bisection).
  int GetWidth(MDrawer& drawer, int height, MStdFont::Enum font);
  int GetMinimalHeight(MDrawer& drawer, MStdFont::Enum font);
  // The least width the document can take: its widest unbreakable part.
  int GetTotallyMinimalWidth(MDrawer& drawer, MStdFont::Enum font);
  using MSTMLContainer::IsPlastic;
  using MSTMLContainer::Paint;

  // ---- document images ----

  // The bitmap registered under number, or null; the drawer is not used.
  MBitmap* GetImage(int number, MDrawer& drawer);
  // Registers (or replaces) the bitmap of a number; null removes nothing and registers nothing.
  // Throws "The image table of the document is full." when 64 numbers are taken.
  void SetImage(int number, MBitmap* bitmap);

  // ---- the mark-up callbacks ----

  bool ProcessTag(MString name, AttributeList& attributes, char closing) override;
  bool ProcessText(MString text) override;

  // Every paragraph made from now on gets the single-line bit.
  bool singleLine = false;

private:
  struct ImageSlot {
    int number = -1;
    MBitmap* bitmap = nullptr;
  };

  MSTMLState MakeState(MDrawer& drawer, MStdFont::Enum font);
  static int GetImageSlot(int number);

  void CreateParagraph();
  void CreateParagraphWord();
  void CreateParagraphWord(MSTMLObject& object);
  void SetParagraphWordStyle();
  void ProcessParagraph(AttributeList& attributes, char closing);
  void ProcessTextStyle(MStdFont::Enum font, char closing);
  void ProcessTextColor(MStdColor::Enum color, char closing);
  void ProcessTextAlpha(AttributeList& attributes, char closing);
  void ProcessHighlight(char closing);
  void ProcessTextHorizontalLayout(char alignment, AttributeList& attributes, char closing);
  void ProcessHeader(MStdFont::Enum font, AttributeList& attributes, char closing);
  void ProcessTableRow(AttributeList& attributes, char closing);
  void ProcessTableCell(AttributeList& attributes, char closing);
  void ProcessBullet(AttributeList& attributes, char closing);
  // Pops the innermost row and goes back to the last cell of the row around it (or the document).
  void CloseRow();
  void ProcessTagSet(AttributeList& attributes, char closing);
  void ReplayTagSets(MString const& name, char closing);
  // Appends a block object to the current container and reads its attributes; deletes it
  // when no container is current.
  void AppendObject(MSTMLObject* object, AttributeList& attributes);

  ImageSlot images_[64];

protected:
  // Parse state, meaningful during Load only.
  MList<int, MItemType::Value> fontStack_;
  MList<int, MItemType::Value> colorStack_;
  MList<unsigned char, MItemType::Value> alphaStack_;
  int highlightDepth_ = 0;
  MSTMLContainer* currentContainer_ = nullptr;
  MSTMLParagraph* currentParagraph_ = nullptr;
  MList<TagSet, MItemType::OwnedPointer> tagSets_;
  // Open rows and bullets, innermost last; a null entry stands for a row or bullet opened where
  // no container was current, or past MaxNesting, ignored together with its closing tag.
  MList<MSTMLTableRow, MItemType::BorrowedPointer> rowStack_;
  TagSet* recording_ = nullptr;
  int replaysLeft_ = ReplayBudget;
  int replayDepth_ = 0;
  char alignment_ = 0;
};
