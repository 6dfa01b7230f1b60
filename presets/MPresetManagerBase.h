#pragma once

#include "core/MEventBase.h"
#include "core/MEventParams.h"
#include "core/MList.h"
#include "core/MStdIcon.h"
#include "core/MString.h"

class MCaptionButton;
class MContent;
class MControl;
class MStream;
class MXmlItem;

// How LoadPresetFile found a preset file. OutOfMemory: the file is there but memory ran out while
// it was read, which says nothing of the file.
struct MPresetFileState {
  enum Enum { Loaded, Missing, Unreadable, OutOfMemory };
};

// The shared base of the preset managers. A preset tree is an element whose direct "preset"
// children (identified by "name") are presets and whose direct "Directory" children (identified by
// "Name") are folders holding presets and folders the same way. "ExchangeIndex" on a preset is the
// number of the exchange that brought or last replaced it, as decimal text.
//
// A preset is stored plain (its attributes and sub-elements) or compressed: "name", "info" when
// not empty, "compressed" = "1" and, as its value, the plain element's compact text deflated and
// written in upper-case hexadecimal. "SharedAttribute0" to "SharedAttribute99" of a folder reach
// the compressed presets directly inside it when they are loaded.
//
// Apart from the name operations everything works on the tree it is given. GUI thread.
class MPresetManagerBase : public MEventTarget {
public:
  // The most a compressed preset's hexadecimal text, or the text of a document from the network
  // (an exchange reply), may hold: a small deflated value could otherwise inflate without bound.
  static constexpr long long UntrustedTextLimit = 16LL << 20;
  // What a folder import may take: its text, plain or inflated, and the memory the estimate of
  // MXmlItem::LoadBound gives it, at the tree's own costs plus what the import adds. To an element
  // it adds its folder item in the rebuilt tree (120 bytes) and, for a plain preset, what saving
  // adds when it compresses it (the deflated text in hexadecimal with its "compressed" attribute,
  // 350 bytes for an empty one); to a byte, the same compression of a long plain value (up to 4
  // bytes: a character of an 8-bit code page deflates to about a byte, written as two units).
  // A file the user chose may be the export of a whole library: 100,000 stored presets are about
  // 132 MiB of text and 1.2 GB of estimate (the import's peak is 440 MB). A file past either bound
  // is refused while it is read, once the tree built from it has cost at most the bound. The
  // costliest files within both bounds that were measured, 1.5 million empty presets and 175 MiB
  // of 8-bit text in one plain preset, peak at 1.2 and 1.4 GB: room is left within 2 GiB for
  // the program and its own copy of the preset file.
  static constexpr long long ImportTextLimit = 176LL << 20;
  static constexpr long long ImportMemoryLimit = 3LL << 29;
  static constexpr long long ImportElementMemory = 120 + 350;
  static constexpr long long ImportByteMemory = 4;
  // What a preset window's list row of text costs (345 bytes measured): an import into the root
  // folder lists the root's presets, so there each element is charged one, and a picture's pixels
  // for an object that draws its presets. 1.14 million empty presets, about the most that then
  // pass, are read into the root with their rows at a 1.3 GB peak; 1.5 million (1.7 GB with their
  // rows) are refused.
  static constexpr long long ImportRowMemory = 400;

  // Merges the source into the target and returns how many presets were added or replaced at
  // every depth. Per level the presets come first, then the folders; additions are appended in
  // the source's order, each stamped with the exchange index. A non-zero replace flag lets a
  // source preset replace the target's preset of the same name (it keeps its place). The source
  // is only read. A preset without "name" or a folder without "Name" throws "Could not find
  // required attribute ({0})." and leaves the target merged up to there.
  static int Merge(MXmlItem& target, MXmlItem& source, int exchangeIndex, char replace);

  // Sets "ExchangeIndex" to the text on the presets at every depth: on all of them, or with a
  // zero all flag only on those without one. Returns how many it set.
  static int SetExchangeIndex(MXmlItem& tree, char all, MString const& text);

  // The manager name followed by "presets.xml".
  MString GetPresetFileName() const;
  // That file in the application module's user data folder; a file found only in the global data
  // folder is copied there first. Needs the application module.
  MString GetPresetFilePath() const;

  // Compresses the plain presets below root, depth first in document order, and returns how many
  // it compressed. The first preset without "name" ends the walk with the result 0; what was
  // compressed before it stays compressed.
  static int Compress(MXmlItem& root);
  // The plain element of a compressed preset (its value read back) into target. Throws the XML
  // reader's errors for a damaged value, also for one longer than UntrustedTextLimit.
  static void Expand(MXmlItem const& preset, MXmlItem& target);
  // LoadCompressed bounded by UntrustedTextLimit: for documents from the network (the exchange's
  // replies).
  static void LoadUntrusted(MXmlItem& item, MStream& stream);
  // LoadCompressed bounded by ImportTextLimit and ImportMemoryLimit, for a file the user chose to
  // import, each element charged rowMemory more; the stream must seek back over its first two
  // bytes.
  static void LoadImport(MXmlItem& item, MStream& stream, long long rowMemory);
  // Sets SharedAttribute0, 1, ... on target from the preset, else from its parent, up to the
  // first index on neither.
  static void CopySharedAttributes(MXmlItem& preset, MXmlItem& target);

  // Appends the "preset" children of element, then, folder by folder, those of each "Directory"
  // the same way. With dropRandomizer, the first "Randomizer" and the first "Randomizer Multi"
  // folder directly under element are first deleted from the tree.
  static void GetPresetList(MXmlItem& element, MPointerList<MXmlItem>& list, char dropRandomizer);
  // Folder names and the preset's name joined by '~' (Synth~Bass~Pad); for a preset without a
  // name '~' and its index in the list (-1 when absent). Names are not escaped: a '~' in a name
  // gives an ID that does not resolve.
  static MString GetPresetID(MXmlItem& preset, MPointerList<MXmlItem>& list);
  // The list index of the preset the ID names, or -1. Never throws.
  static int GetPresetIndexByID(MXmlItem& root, MPointerList<MXmlItem>& list, MString const& id);

  // The one way preset files are read and written. Loading tells a missing file from an
  // unreadable one and from one that memory could not hold (root is then left empty, its name
  // kept). Saving writes the whole tree indented in UTF-8, atomically. Saving over a file that
  // loaded as unreadable first renames it to its name + ".unreadable" (".unreadable2", ... when
  // taken) so that its presets are not lost; when that rename fails nothing is written and the
  // rename's error is thrown. Saving over a file that memory could not hold throws "Out of
  // memory." and writes nothing: the tree lacks what the file holds.
  static MPresetFileState::Enum LoadPresetFile(MString const& path, MXmlItem& root);
  static void SavePresetFile(MString const& path, MXmlItem const& root, MPresetFileState::Enum& state);

  // One run of the online exchange with the server at the address (an HTTP/1.0 form POST of "id"
  // and "cmd"): the presets others offered are received and merged where their names are new,
  // then the user's own new presets are offered ("data": the offer tree deflated, in upper-case
  // hexadecimal) and stamped "0". Under a progress window over parent that can cancel. Returns
  // how many received presets were merged; 0, with nothing saved, when a received preset has no
  // name. A failed receive saves only "LastOnlineExchange" and throws "Could not access the
  // preset exchange server.", as a failed send does with nothing saved. Needs the application
  // module.
  int PerformOnlineExchange(MString const& address, MControl* parent);

  // A stand-alone plain copy of a preset into target: the element itself, or its compressed value
  // expanded (without shared attributes).
  static void LoadPresetXML(MXmlItem& preset, MXmlItem& target);

  MString ManagerName;
  // Appended to "Probability" to name the randomizer's weight attribute.
  MString ProbabilitySuffix;

protected:
  // What the manager template shares over all its objects, kept out of the template.
  // The control that sent a handler's record (a caption button's click comes from its owner).
  static MControl* SenderControl(MOnNotifyParams& params);
  // Names the button, gives it the translated help text and adds it to the control's caption.
  static void AddPresetCaptionButton(MControl* control, MCaptionButton& button, char const* id, char const* help);
  static void SetIconContent(MCaptionButton& button, MStdIcon::Enum icon);
  // The translated text with the icon on its right.
  static void SetTextAndIconContent(MCaptionButton& button, char const* text, MStdIcon::Enum icon);
  // The presets button's look: the name as one line, or "Presets" (translated when asked) with
  // its icon for an empty name. The style's control for the button follows.
  static void ShowPresetName(MCaptionButton& button, MString const& name, char translate);
  static void InitializeControl(MControl* control);
  static void DeleteWindow(MControl* window);
  static void PutOnClipboard(MXmlItem& element);
  static void GetFromClipboard(MXmlItem& element);
  // Loads the preset file into root and lists it without the randomizer's folders; the preset
  // step away from the one the ID names (wrapping; from none, +1 gives the first and -1 the one
  // before the last), or null when the file cannot be read or holds no presets.
  MXmlItem* LoadNeighbourPreset(MXmlItem& root, MPointerList<MXmlItem>& list, MString const& currentID, int step) const;

  // Loads the preset file into root and lists it without the randomizer's folders; a preset drawn
  // from MRand::Global, or null when the file cannot be read or holds no presets.
  MXmlItem* LoadRandomPreset(MXmlItem& root, MPointerList<MXmlItem>& list) const;
  // What the randomizer made of a preset file: the result of Randomize, whether mix holds
  // settings for the object, and the chosen folder's "AllowPostProcessing" (1 when absent).
  struct RandomMix {
    int result = 0;
    bool loaded = false;
    long long allowPostProcessing = 1;
  };
  // Chooses the randomizer's folder and source in the loaded tree, draws the first preset and
  // mixes further ones into mix, all from MRand::Global. mix then holds "ActivePreset" with
  // "Edit" = "1".
  RandomMix MixRandomPresets(MXmlItem& root, MXmlItem& mix) const;
  // The quick menu over control: the captions with their positions as commands, then "Add"
  // (100000), "Presets" (100001), "Edit" (100002, with withEdit only) and "Close" (-1). The
  // chosen command, or -1 when none was chosen.
  static int RunRootMenu(MControl* control, MList<MContent, MItemType::OwnedPointer>& captions, char withEdit,
                         MString const& entryHelp, MString const& closeHelp);
  // Whether Ctrl is held over the control's window.
  static bool IsControlKeyHeld(MControl* control);
  // The name of the root the manager gives a preset file it loads: manager name + "presets".
  MString GetPresetRootName() const;
};
