#include "installer/MInstallationRecord.h"

#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "installer/MInstallationFolder.h"
#include "io/MPathFormat.h"
#include "io/MStream.h"
#include "io/MXmlItem.h"

namespace MInstallationRecord {

std::string PathIn(std::string const& folder) { return (folder == "/" ? folder : folder + "/") + FileName; }

MString PathIn(MString const& folder) { return MPathFormat<0>::AppendPath(folder, MString(FileName)); }

namespace {

MString TooLargeMessage(MString const& path) {
  MString const bound = MPathFormat<0>::GetSizeString(MaxSize);
  if (path.IsEmpty())
    return MStringFormatter(MTranslated("The record of the installation is larger than a record can be ({0} at "
                                        "most), so it was not read."))
        .arg(bound)
        .GetString();
  return MStringFormatter(MTranslated("The record of the installation, {0}, is larger than a record can be ({1} at "
                                      "most), so it was not read."))
      .arg(MShownFolder(path))
      .arg(bound)
      .GetString();
}

}  // namespace

TooLarge::TooLarge(MString const& path) : MException(MString(), TooLargeMessage(path), 0) {}

void Load(MXmlItem& record, MStream& stream, MString const& path) {
  // Charged before anything is read: a huge (or sparse) file costs no more than a small one, and
  // is told as too large rather than as unreadable.
  if (stream.GetRemainingSize() > MaxSize) throw TooLarge(path);
  MXmlItem::LoadBound bound;
  bound.text = MaxSize;
  bound.memory = MaxSize * 16;
  record.LoadCompressed(stream, bound);
}

}  // namespace MInstallationRecord
