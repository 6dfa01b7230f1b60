#pragma once

class MXmlItem;

// What the online exchange does with the trees between its two requests, apart from the network
// and the progress window: folding a received reply into the user's preset file, and picking the
// user's presets to offer. Both trees come from outside (the server, an old file), so every walk
// keeps its own stack however deep the folders nest. GUI thread.
struct MPresetExchangeReply {
  // Merges into root, without replacing and stamped with the new index (one above the highest
  // received, at least 1), what is received apart from the folders without "Name" and the presets
  // older than the root's "ExchangeIndex". False, with root unchanged, when a received preset has
  // no name. The received tree is only read.
  static bool MergeInto(MXmlItem& root, MXmlItem& received, int& merged, int& newIndex);
  // Fills offer (an empty root) with root's name, value and attributes and the presets worth
  // offering in their folders: never exchanged and named by the user (not "Preset 3"); folders
  // left empty go. Returns how many presets it took. A preset without an index and without a name
  // throws "Could not find required attribute ({0})."
  static int CollectOffer(MXmlItem& root, MXmlItem& offer);
};
