/*
 * Keeps the window ids sorted without regard to case, so a binary search finds repeats, and
 * manages the attached object.
 */
#include "gui/MDocumentationContext.h"

#include "core/MLocale.h"

namespace {

struct NoCaseOrder {
  int operator()(MString const& a, MString const& b) const { return MLocale::CompareStringsNoCS(a, b); }
};

}  // namespace

MDocumentationContext::~MDocumentationContext() {
  Values.Clear();
  if (attachmentKind_ == 2) delete attachment_;
}

bool MDocumentationContext::AddWindowID(MString const& id) {
  if (WindowIDs.BinarySearch(id, NoCaseOrder()) >= 0) return true;
  WindowIDs.InsertSorted(id, NoCaseOrder());
  return false;
}

void MDocumentationContext::Attach(MObject* object, int kind) {
  // Attaching the same object again must not delete it, since it is stored below.
  if (attachmentKind_ == 2 && attachment_ != object) delete attachment_;
  attachment_ = object;
  attachmentKind_ = kind;
}
