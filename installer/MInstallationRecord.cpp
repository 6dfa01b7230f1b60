#include "installer/MInstallationRecord.h"

#include "io/MXmlItem.h"

namespace MInstallationRecord {

std::string PathIn(std::string const& folder) { return (folder == "/" ? folder : folder + "/") + FileName; }

void Load(MXmlItem& record, MStream& stream) {
  MXmlItem::LoadBound bound;
  bound.text = MaxSize;
  bound.memory = MaxSize * 16;
  record.LoadCompressed(stream, bound);
}

}  // namespace MInstallationRecord
