// The check of a run before it writes anything: every name it would give and every file's data.
#include "core/MError.h"
#include "core/MException.h"
#include "installer/MSetupDefinition.h"
#include "installer/MSetupProcessing.h"
#include "io/MLargeResourceLibrary.h"
#include "io/MXmlItem.h"

using namespace MSetupDefinition;

void MSetupProcessing::CheckNames(MXmlItem const& container, ProcessingParams const& params, int depth) {
  for (int i = 0; i < container.GetSubItemCount(); ++i) {
    MXmlItem const& child = *container.GetSubItemAt(i);
    bool const isFile = IsNamed(child, "file");
    if (!isFile && !IsNamed(child, "dir")) continue;
    MString const name = GetChildName(child, container, params);
    GetRequired(child, MString("op"));
    if (isFile) continue;
    if (depth >= MaxFolderDepth) MThrow(0, "Invalid file name \"{0}\".", name);
    CheckNames(child, params, depth + 1);
  }
}

void MSetupProcessing::CheckRun(MXmlItem& definition, MLargeResourceLibrary& library) {
  MPointerList<MXmlItem> items;
  GetSubItems(definition, MString("files"), items);
  char* buffer = copyBuffer_.get();
  for (int i = 0; i < items.GetCount(); ++i) {
    MXmlItem& item = *items[i];
    MString destination;
    ProcessingParams params;
    bool written = GetPlacement(item, false, 0, destination, params);
    if (written) CheckNames(item, params, 0);
    MPointerList<MXmlItem> copies;
    GetSubItems(item, MString("copy"), copies);
    for (int c = 0; c < copies.GetCount(); ++c) {
      if (!GetPlacement(*copies[c], true, 0, destination, params)) continue;
      CheckNames(item, params, 0);
      written = true;
    }
    if (!written) continue;
    // Each file's data read to their end, as the archive checks them (a compressed stream must end
    // where its window does): a damaged archive is found before the first file is written.
    MPointerList<MXmlItem> files;
    item.GetListOfSubItemsAnyLevel(MString("file"), files);
    for (int f = 0; f < files.GetCount(); ++f) {
      MString const op = GetRequired(*files[f], MString("op"));
      if (!IsKeyword(op, "create") && !IsKeyword(op, "update")) continue;
      MXmlItem data;
      data = *files[f];
      data.DeleteAttribute(MString("name"));
      MStream* stream = library.GetFile(data, 0);
      try {
        long long read = 0;
        for (int n; (n = stream->Read(buffer, CopyBufferSize)) > 0;) read += n;
        if (read != GetRequiredInteger(*files[f], MString("filesize")))
          MThrow(256, "Could not read required data from stream.");
      } catch (MException&) {
        library.ReleaseFile(data, stream);
        throw;
      }
      library.ReleaseFile(data, stream);
    }
  }
}
