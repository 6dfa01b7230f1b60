#include "installer/MInstallationRecord.h"

#include "io/MPathFormat.h"
#include "io/MXmlItem.h"

namespace MInstallationRecord {

std::string PathIn(std::string const& folder) { return (folder == "/" ? folder : folder + "/") + FileName; }

MString PathIn(MString const& folder) { return MPathFormat<0>::AppendPath(folder, MString(FileName)); }

void Load(MXmlItem& record, MStream& stream) {
  MXmlItem::LoadBound bound;
  bound.text = MaxSize;
  bound.memory = MaxSize * 16;
  record.LoadCompressed(stream, bound);
}

}  // namespace MInstallationRecord
