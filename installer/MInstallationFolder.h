#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/MString.h"

class MXmlItem;

// The folders an installation may go into, checked where the user chooses them (the folder page)
// and again before the processing page writes anything, and the folders an installation made,
// which its record lists so that its removal takes those and no other. GUI thread or any: pure
// functions but for the file system they look at and the registry that
// MEarlierInstallationFolder reads.

// An empty text, one of blanks only, one that names the file system's root, or one with a folder
// name of blanks only: the product would be spread over the root folder or hidden in a folder
// that shows no name.
bool MIsRefusedInstallationFolder(MString const& text);

// The folder a text names, as the system reaches it ("~" expanded, made absolute, "." and ".."
// taken); empty when it names none.
MString MResolvedInstallationFolder(MString const& text);

// Why the folder cannot be installed into, as a box tells it: a file in its place, a folder name
// longer than the system takes, a read-only disk, or no right to change it (administrator rights
// are needed; elevated for a user, a folder of someone else's that the user may not change:
// MFolderNotYoursText); empty when the installation may make it and write into it. Nothing is
// made.
MString MInstallationFolderProblem(MString const& folder);

// Why the installation cannot reach the folder as the text names it: a link on its way that
// stands in a folder not root's alone, which the installation never follows (it could be planted
// to lead its writes elsewhere). The text tells where the link leads and, when the user the run
// acts for (the one it is elevated for, else this process's) may not change that folder, says so.
// Empty when no such link is met. Nothing is made.
MString MLinkedFolderProblem(MString const& folder);

// A path for a box: broken into lines the box can wrap, after a '/' where one is near, so that
// a long one does not widen the box past the screen; one of more than eight lines shows its start
// and its end around "...", so that it does not make the box taller than the screen either.
MString MShownFolder(MString const& folder);
// The same path unbroken, for a text that wraps it itself: one of more than eight such lines
// keeps its start and its end around "...".
MString MShortenedFolder(MString const& folder);

// The folder in which the product named in the definition is installed already, when it is
// another folder than the one given; empty otherwise (not installed, or installed there).
MString MEarlierInstallationFolder(MString const& product, MString const& folder);

// The product's name as its record and the registry give it: "installationname", else the
// required "name".
MString MInstallationName(MXmlItem const& root);
// Its key in the registry of installations: that name without blanks (codes up to 32); empty for
// a record that names no product. Never throws.
MString MInstallationKey(MXmlItem const& root);

// The folder and the folders above it that are not there, outermost first: those that making it
// makes. Never throws.
std::vector<MString> MMissingFolders(MString const& folder);

// The folders an installation made, as its record lists them in a "madefolders" child of the
// root ("folder" children with a "path"). A record without that child comes from an installer
// that did not list them: nothing is known of its folders.
namespace MMadeFolders {
// Makes the folder with every missing folder above it and adds those it made to the record;
// beforeMaking, when given, first gets each folder about to be made, outermost first (a journal
// lists them). With runRecord (the record the run writes in the folder), the missing folders
// appear at once holding the run's lock file and its journal, which lists them: a run stopped at
// any point leaves no empty folder the next run would take for the user's (before they appear,
// it leaves them under a staged name beside them, which the next making takes back). Throws the
// making's MException ("Could not create path \"{0}\".").
void Make(MString const& folder, MXmlItem& record, std::function<void(MString const&)> const& beforeMaking = {},
          MString const& runRecord = MString());
// Starts the list: from now on the record says which folders were made, none so far.
void Start(MXmlItem& record);
bool IsListed(MXmlItem const& record);
// The listed folders, normalized.
std::vector<std::string> Get(MXmlItem const& record);
// Adds the folders the other record lists.
void Add(MXmlItem& record, MXmlItem const& other);
// Adds the folders, where they are not listed yet.
void Add(MXmlItem& record, std::vector<MString> const& folders);
// Removes the folders listed after the first count of them, deepest first, where they are
// empty, and takes them off the list: what a run made before it was refused.
void Unmake(MXmlItem& record, std::size_t count);
}  // namespace MMadeFolders

// Why a folder is refused.
inline constexpr char const* MRefusedFolderText =
    "Setup does not install into the root folder or into a folder whose name is empty or only blanks.";
// The folder page's box before MRefusedFolderText: {0} the folder's caption.
inline constexpr char const* MChooseFolderText = "Please enter a folder in the field \"{0}\".";
// The processing page's box after MRefusedFolderText: {0} the folder's caption, {1} its folder.
inline constexpr char const* MRefusedFolderNamedText = "The folder for \"{0}\" is \"{1}\".";
// The question before a second installation of a product: {0} and {3} the product, {1} the
// folder it is installed in, {2} the new folder (a place is filled once).
inline constexpr char const* MSecondInstallationText =
    "{0} is already installed in \"{1}\". That installation stays there: setup.app in that folder still removes "
    "or updates it, and an update package is installed into the new one only. Do you want to install {3} into "
    "\"{2}\" as well?";
// A run without the rights to change the folder: {0} the folder.
inline constexpr char const* MAdminRightsNeededText =
    "Administrator rights are needed to change \"{0}\". Start Setup again and enter an administrator's password "
    "when it asks for administrator permissions, or choose a folder of your own.";
// The same for a run of the update manager, which has no other folder to choose: {0} the folder.
inline constexpr char const* MUpdateAdminRightsNeededText =
    "Administrator rights are needed to change \"{0}\". Start the update again and enter an administrator's "
    "password when it asks for administrator permissions.";
// MInstallationFolderProblem with this thread's rights alone, which tells a run without the rights
// to change the folder rightsNeededText ({0} the folder) in place of MAdminRightsNeededText.
MString MInstallationFolderProblem(MString const& folder, char const* rightsNeededText);
// An elevated run's folder that lies among another user's folders and that its user may not
// change: {0} the deepest folder the user reaches.
inline constexpr char const* MFolderNotYoursText =
    "\"{0}\" is a folder you may not change. Please choose a folder of your own.";
// The folder page's box after a text that names another folder than it reads: {0} the folder's
// caption, {1} the folder.
inline constexpr char const* MResolvedFolderText =
    "The folder for \"{0}\" is \"{1}\". Click Next to install there, or change it.";
// A folder the text reaches through a link the installation does not follow: {0} the link, {1}
// the folder it leads to. The first when the user may not change that folder.
inline constexpr char const* MLinkToFolderNotYoursText =
    "\"{0}\" is a link to \"{1}\", a folder you may not change. Please choose a folder of your own.";
inline constexpr char const* MLinkNotFollowedText =
    "\"{0}\" is a link to \"{1}\". Setup does not install through a link in a folder that users other than "
    "root may change: please enter the folder it leads to.";
// A main folder that holds another product's installation: {0} the folder, {1} that product,
// {2} this one.
inline constexpr char const* MOtherProductFolderText =
    "\"{0}\" holds the installation of {1}. Setup does not install {2} into another product's folder: please "
    "choose another folder.";
// Where another product's installation ({1}) holds the shared data folder ({0}) and the name of
// a product without a folder to choose ({2} and {3}) names no folder of its own inside it.
inline constexpr char const* MNoOwnFolderText =
    "\"{0}\" holds the installation of {1}, and the installation name of {2} names no folder of its own inside "
    "it, so Setup does not install {3}.";
// The question before installing into a folder that holds other items: {0} the folder, {1} the
// product, {2} a folder for it inside.
inline constexpr char const* MFolderHoldsItemsText =
    "\"{0}\" already holds other items. Do you want to install {1} into a folder of its own inside it, \"{2}\"? "
    "No installs it among those items.";
