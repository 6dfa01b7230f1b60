#pragma once

#include "core/MHashMap.h"
#include "core/MList.h"
#include "core/MObject.h"
#include "core/MString.h"

class MBitmap;
class MStream;

// What travels through a window tree while documentation is generated for it: the ids of the
// windows documented so far (so that each is documented once), the page being written, the
// screenshot of the window being documented and the folder its pictures go to, the entries of
// the kinds of control met so far (Values: "controlname" to its HTML entry), the nesting of the
// run, a text, and one attached object the context may own. GUI thread only.
class MDocumentationContext {
public:
  using Map = MHashMapT<MMapItemT<MStaticListItemWithRelease<MString>, MStaticListItemWithRelease<MString>>, 32>;

  MDocumentationContext() = default;
  // A run writing its page to the stream (borrowed).
  explicit MDocumentationContext(MStream& stream) : Stream(&stream) {}
  MDocumentationContext(MDocumentationContext const&) = delete;
  MDocumentationContext& operator=(MDocumentationContext const&) = delete;
  ~MDocumentationContext();

  // True when the id (any letter case) was added before; otherwise adds it and answers false.
  bool AddWindowID(MString const& id);

  // Attaches an object; kind 2 hands it to the context, which deletes it at the end.
  void Attach(MObject* object, int kind);

  MList<MString, MItemType::InPlace> WindowIDs;
  MStream* Stream = nullptr;
  MBitmap* Screenshot = nullptr;  // borrowed; pictures are cut from it
  MString ImagesPath;
  int Depth = 0;         // GenerateDoc_ calls active
  int WindowDepth = 0;   // the depth at which the current window began
  int HeadingLevel = 1;  // of the next section heading
  bool SubWindow = false;  // the first section of a nested window is being written
  MString Text;
  Map Values;

private:
  int attachmentKind_ = 0;
  MObject* attachment_ = nullptr;
};
