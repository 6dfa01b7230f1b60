// The online exchange of presets: receive what others offered for this manager's id, merge it,
// and offer the user's own new presets in return.
#include <memory>

#include "core/MDateTime.h"
#include "core/MError.h"
#include "core/MLocale.h"
#include "core/MMemory.h"
#include "core/MTranslator.h"
#include "io/MAttribute.h"
#include "io/MHTTPStream.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "presets/MPresetExchangeReply.h"
#include "presets/MPresetManagerBase.h"
#include "richtext/MContent.h"
#include "widgets/MProgressWindow.h"

namespace {

[[noreturn]] void ThrowServerUnreachable() { MThrow(0, "Could not access the preset exchange server."); }

MContent ExchangeText(char const* text) { return MContent(MTranslated(text), MContent::SingleLine); }

// The form POST of the exchange, its reply head read. A status outside 200-299 is a failure like
// a broken connection.
void PostToExchange(MHTTPStream& http, MString const& address, MString const& id, char const* command,
                    MString const* data) {
  MString host, path;
  MPORT port = 0;
  MHTTPStream::ParseURL(address, host, path, port);
  MHTTPStream::FieldList fields;
  fields.Add(new MAttribute(MString("id"), id));
  fields.Add(new MAttribute(MString("cmd"), MString(command)));
  if (data) fields.Add(new MAttribute(MString("data"), *data));
  http.InitPOST(host, path, &fields, port);
  if (!http.Process(0)) ThrowServerUnreachable();
}

// The whole reply body as a document: at most UntrustedTextLimit bytes, and as much again once
// inflated, since the server is not ours to trust.
void ReadReply(MHTTPStream& http, MXmlItem& received) {
  MMemoryStream body;
  long long const announced = http.GetSize();
  if (announced > 0 && announced <= MPresetManagerBase::UntrustedTextLimit) body.Allocate(static_cast<int>(announced));
  char block[65536];
  long long total = 0;
  for (;;) {
    int const n = http.Read(block, sizeof block);
    if (n <= 0) break;
    total += n;
    if (total > MPresetManagerBase::UntrustedTextLimit) ThrowServerUnreachable();
    body.Write(block, n);
  }
  if (http.GetBodyEnd() != MHTTPStream::BodyEnd::Complete) ThrowServerUnreachable();
  body.Seek(0, MStream::Begin);
  // A failed load may leave part of a tree; the caller empties it.
  MPresetManagerBase::LoadUntrusted(received, body);
}

bool IsOkReply(MHTTPStream& http) {
  MString line;
  http.ReadLine(line);
  CutOffClassificators::Whitespace blank;
  line.CutOffFromBeginningT(blank);
  line.CutOffFromEndT(blank);
  return MLocale::CompareStringsNoCS(line, MString("OK")) == 0;
}

// The exchange's progress window over parent, shown, that the user may cancel.
std::unique_ptr<MProgressWindow> OpenProgress(MControl* parent) {
  auto progress =
      std::make_unique<MProgressWindow>(ExchangeText("Searching for internet connection for online preset exchange"),
                                        parent, 0.0, 5.0, 0.0, 1, 1, MString());
  progress->Show();
  return progress;
}

// What others offered for the id.
void ReceiveOffers(MString const& address, MString const& id, MXmlItem& received) {
  MHTTPStream http;
  PostToExchange(http, address, id, "receive", nullptr);
  ReadReply(http, received);
}

// Offers the user's own new presets; a failed or refused send throws. Own presets are offered
// once: from now on they carry an index.
void SendOffer(MXmlItem& root, MXmlItem const& offer, MString const& address, MString const& id) {
  MPresetManagerBase::SetExchangeIndex(root, 0, MString("0"));
  MMemoryStream deflated;
  offer.SaveCompressed(deflated, MString("utf-8"));
  MString const data = deflated.GetHexaString(1);
  bool accepted = false;
  try {
    MHTTPStream http;
    PostToExchange(http, address, id, "send", &data);
    accepted = IsOkReply(http);
  } catch (MException const&) {}
  if (!accepted) ThrowServerUnreachable();
}

}  // namespace

int MPresetManagerBase::PerformOnlineExchange(MString const& address, MControl* parent) {
  MString const path = GetPresetFilePath();
  MXmlItem root;
  root.SetName(MString("presets"));
  MPresetFileState::Enum state = LoadPresetFile(path, root);
  // Nothing could be merged into the file nor saved over it.
  if (state == MPresetFileState::OutOfMemory) MThrowOutOfMemory();
  root.SetAttribute(MString("LastOnlineExchange"), MDateTime::GetCurrent().GetString());

  auto progress = OpenProgress(parent);
  auto advance = [&] {
    progress->TestCancelledState();
    progress->Increase(1, 0);
  };

  MXmlItem received;
  try {
    advance();
    progress->SetText(ExchangeText("Performing online preset exchange"), 0);
    ReceiveOffers(address, ManagerName, received);
  } catch (MException const&) {
    received = MXmlItem();
  }
  if (received.GetAttributes().GetCount() == 0 && received.GetSubItemCount() == 0) {
    // The start of this run is kept, so the next one waits its interval.
    SavePresetFile(path, root, state);
    ThrowServerUnreachable();
  }
  advance();

  int merged = 0;
  int newIndex = 0;
  if (!MPresetExchangeReply::MergeInto(root, received, merged, newIndex)) return 0;
  advance();

  MXmlItem offer;
  int const offered = MPresetExchangeReply::CollectOffer(root, offer);
  advance();
  if (offered > 0) SendOffer(root, offer, address, ManagerName);
  advance();

  root.SetAttribute(MString("ExchangeIndex"), newIndex);
  SavePresetFile(path, root, state);
  advance();
  return merged;
}
