// An exchange server's reply (the input after its first byte, deflated first when bit 0 is set)
// read with the bounded reader and folded into a user's preset file as a run does: nameless
// folders and old presets dropped, the rest merged, the offer picked, the file stamped and both
// written.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "presets/MPresetExchangeReply.h"
#include "presets/MPresetManagerBase.h"
#include "tools/fuzz/PresetFuzzSupport.h"

namespace {

char const UserFile[] =
    "<presets ExchangeIndex=\"5\"><preset name=\"Warm\" level=\"0.1\"/><preset name=\"Preset 2\"/>"
    "<Directory Name=\"F\"><preset name=\"Bass\"/><preset name=\"Old\" ExchangeIndex=\"4\"/>"
    "<Directory Name=\"G\"><preset name=\"Deep\" compressed=\"1\">789C</preset></Directory></Directory>"
    "<Directory Name=\"Randomizer\"><Directory Name=\"R\" Probability=\"5\"><preset name=\"r\"/></Directory>"
    "</Directory></presets>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size == 0 || size > (1 << 20)) return 0;
  MXmlItem received;
  if (!presetfuzz::LoadInput(data, size, received)) return 0;
  MXmlItem root;
  MMemoryStream file;
  file.Attach(const_cast<char*>(UserFile), static_cast<int>(std::strlen(UserFile)));
  root.Load(file);

  int merged = 0;
  int newIndex = 0;
  try {
    if (!MPresetExchangeReply::MergeInto(root, received, merged, newIndex)) return 0;
  } catch (MException const&) {
    return 0;
  }
  if (merged < 0 || newIndex < 1) __builtin_trap();

  MXmlItem offer;
  int const offered = MPresetExchangeReply::CollectOffer(root, offer);
  if (offered > 0) MPresetManagerBase::SetExchangeIndex(root, 0, MString("0"));
  root.SetAttribute(MString("ExchangeIndex"), newIndex);
  MMemoryStream sent;
  offer.SaveCompressed(sent, MString("utf-8"));
  MMemoryStream saved;
  root.Save(saved, 0, MString("utf-8"));
  return 0;
}
