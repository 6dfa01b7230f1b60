#pragma once

#include <memory>
#include <optional>

#include "gui/MStyle.h"
#include "richtext/MContent.h"
#include "richtext/MSTML.h"

class MControl;

// The state byte every list row carries (MListItemState bits); a new row is enabled and has a
// check box.
struct MListBoxItemBaseWithFeatures {
  MListItemState::Set State = MListItemState::Enabled | MListItemState::HasCheckBox;
};

// A list row whose content is a rich-text document that the row type writes (GetMSTML). The
// document is made on the first request and kept as the row's content for the row's life, so
// painting and measuring never parse again. Rows have no id: a list of them saves only its own
// state. Reached under the list's lock only.
template <int Kind>
class MSTMLListBoxItem : public MListBoxItemBaseWithFeatures {
public:
  static constexpr bool HasID = false;

  MSTMLListBoxItem() = default;
  MSTMLListBoxItem(MSTMLListBoxItem const&) = delete;
  MSTMLListBoxItem& operator=(MSTMLListBoxItem const&) = delete;
  virtual ~MSTMLListBoxItem() = default;

  // A new document, which the caller takes over.
  virtual MSTML* GetMSTML(MControl* list, char selected) const = 0;

  // The cached content; the first call makes it from GetMSTML with the state's selected bit.
  MContent GetContent(MControl* list, MListItemState::Set state) const {
    if (!content_) {
      std::unique_ptr<MSTML> document(GetMSTML(list, (state & MListItemState::Selected) ? 1 : 0));
      MContent content;
      content.Change().SetSTML(document.release());
      content_ = content;
    }
    return *content_;
  }
  MString GetID() const { return MString(); }

private:
  mutable std::optional<MContent> content_;
};
