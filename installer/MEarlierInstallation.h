#pragma once

#include <functional>
#include <memory>

#include "core/MString.h"

class MXmlItem;

// An installation over an earlier one of the same product in the same folder: the record it
// saves as "setup.state" keeps what the earlier record lists as installed, so that its
// uninstaller removes what any of the installations put there, and only that.
//
// What is kept of the earlier record, without what the new one lists already:
// - the "file" and "dir" items of every "files" element whose own destination or a copy's is
//   enabled: merged into the new element that places its tree the same way (same enabled
//   destinations, copies, renamings and flags), otherwise the element is appended whole. A kept
//   item the new installation did not write becomes op "leave", so that a later run of the
//   engine over the record (an update) writes nothing for it; files the earlier installation
//   deleted and items the engine would refuse are not kept;
// - its "package" records (one of the same "name" and "time" is there already);
// - its "time" (the newest installed update) when it is later than the new record's.
//
// The earlier record is taken in only where it is provably that installation's own (see
// ReadOwnRecord): a record anyone else could have planted must not decide what root removes.
//
// The update installation keeps what a record lists through the same rules (KeepGroup): an
// update's "files" element replaces the items of its paired element, and what that element
// listed and the update does not stays in the record as installed.
namespace MEarlierInstallation {

// Marks (value 1) a "files" element that holds only what an earlier installation or update
// installed: an update's elements pair with the record's other ones only.
constexpr char const* KeptAttribute = "kept";

// The two records are of one installation: their "installationname" (else "name") without
// whitespace, compared as the registry of installations compares its keys.
bool IsSameInstallation(MXmlItem const& record, MXmlItem const& earlier);

// Adds to record what earlier lists as installed and record does not (see above); it only appends
// items and sets attributes, so what others hold of the record stays valid.
void Keep(MXmlItem& record, MXmlItem const& earlier);

// Adds to group, a "files" element of record, what earlierGroup (the element it replaces) lists as
// installed and group does not, when both place their trees alike; else to the element of record
// that does, or earlierGroup whole after record's last "files" element.
void KeepGroup(MXmlItem& record, MXmlItem& group, MXmlItem const& earlierGroup);

// The "setup.state" in the folder, when it is the earlier installation's own: the record is of
// the same installation, a regular file with one link that no user but root and the one installed
// for (this process's user when not elevated) could have written, in folders nobody else may
// write into, but for sticky folders above (see MRecordTrust); with administrator rights the
// registry of installations, written by them alone, must also name that folder for record's
// installation; one larger than MInstallationRecord::MaxSize is refused by its size, before any of
// it is read. Otherwise null, with the reason given to log; no record there gives null
// silently. Never throws: running out of memory gives null too, logged when the log can be
// written.
std::unique_ptr<MXmlItem> ReadOwnRecord(MXmlItem const& record, MString const& folder,
                                        std::function<void(MString const&)> const& log);

// Whose installation the "setup.state" in a folder records, as far as it may decide anything in
// this run: only a record that root and the run's user alone could have written (MRecordTrust's
// rule on the record and its folders, with the run's writers) names a product; one anyone else
// could have written, one with a second name, or one that cannot be read or names no product
// decides nothing. Never throws.
struct RecordInFolder {
  enum Kind {
    None,       // no record there
    Undecided,  // a record that decides nothing (see above)
    Same,       // the product's own installation
    Other,      // another product's installation: product is its name
  } kind = None;
  MString product;
};
RecordInFolder JudgeRecordIn(MXmlItem const& definition, MString const& folder);

// What refuses a main folder that holds another product's installation (record, as JudgeRecordIn
// found it there), naming that product; empty when record is not another product's. Installed
// over, that product could no longer be removed or updated as itself.
MString OtherProductRefusal(RecordInFolder const& record, MString const& folder, MXmlItem const& definition);

// The main folder of an installation whose definition makes no folder available: the one the
// registry of installations names for the product, where the product's own record stands; else
// the shared data folder, unless another product's record stands there; else a folder of the
// product's own inside it, named by its registry key (the registry names it, and every reader
// follows the registry). Throws an MException saying why when the key names no such folder.
MString FolderWithoutChoice(MXmlItem const& definition);

}  // namespace MEarlierInstallation
