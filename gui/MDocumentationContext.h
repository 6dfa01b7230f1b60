#pragma once

#include "core/MHashMap.h"
#include "core/MList.h"
#include "core/MObject.h"
#include "core/MString.h"

// What travels through a window tree while documentation is generated for it: the ids of the
// windows documented so far (so that each is documented once), a text and a string map for the
// generator, and one attached object the context may own. GUI thread only.
class MDocumentationContext {
public:
  using Map = MHashMapT<MMapItemT<MStaticListItemWithRelease<MString>, MStaticListItemWithRelease<MString>>, 32>;

  MDocumentationContext() = default;
  MDocumentationContext(MDocumentationContext const&) = delete;
  MDocumentationContext& operator=(MDocumentationContext const&) = delete;
  ~MDocumentationContext();

  // True when the id (any letter case) was added before; otherwise adds it and answers false.
  bool AddWindowID(MString const& id);

  // Attaches an object; kind 2 hands it to the context, which deletes it at the end.
  void Attach(MObject* object, int kind);

  MList<MString, MItemType::InPlace> WindowIDs;
  MString Text;
  Map Values;

private:
  int attachmentKind_ = 0;
  MObject* attachment_ = nullptr;
};
