// The online exchange of presets: receive what others offered for this manager's id, merge it,
// and offer the user's own new presets in return.
#include <algorithm>
#include <climits>
#include <memory>

#include "core/MDateTime.h"
#include "core/MError.h"
#include "core/MLocale.h"
#include "core/MTranslator.h"
#include "io/MAttribute.h"
#include "io/MHTTPStream.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "presets/MPresetManagerBase.h"
#include "richtext/MContent.h"
#include "widgets/MProgressWindow.h"

namespace {

char const* const ExchangePresetName = "preset";
char const* const ExchangeFolderName = "Directory";
char const* const ExchangeIndexKey = "ExchangeIndex";

bool ExchangeIsNamed(MXmlItem const& item, char const* name) {
  return MLocale::CompareStringsNoCS(item.GetName(), MString(name)) == 0;
}

[[noreturn]] void ThrowServerUnreachable() { MThrow(0, "Could not access the preset exchange server."); }

MContent ExchangeText(char const* text) { return MContent(MTranslated(text), MContent::SingleLine); }

// An index as the exchange reads it, kept where one more still fits an int.
int ReadExchangeIndex(MXmlItem& item, int absent) {
  MString const key(ExchangeIndexKey);
  if (!item.HasAttribute(key)) return absent;
  long long const value = MLocale::StringToInteger(item.GetAttribute(), 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX - 1));
}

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

// A folder without "Name" cannot be merged or shown: it goes, with everything in it.
void DropNamelessFolders(MXmlItem& element) {
  MString const key("Name");
  for (int i = element.GetSubItemCount() - 1; i >= 0; --i) {
    MXmlItem& child = *element.GetSubItemAt(i);
    if (!ExchangeIsNamed(child, ExchangeFolderName)) continue;
    if (child.HasAttribute(key))
      DropNamelessFolders(child);
    else
      child.Delete();
  }
}

// Drops the received presets older than the last exchange and raises highest to the newest
// index seen. False at a preset without a name: the reply is not used at all then.
bool FilterReceived(MXmlItem& element, int lastIndex, int& highest) {
  MString const nameKey("name");
  for (int i = 0; i < element.GetSubItemCount();) {
    MXmlItem& child = *element.GetSubItemAt(i);
    if (ExchangeIsNamed(child, ExchangePresetName)) {
      if (!child.HasAttribute(nameKey)) return false;
      int const index = ReadExchangeIndex(child, -1);
      highest = std::max(highest, index);
      if (index < lastIndex) {
        child.Delete();
        continue;
      }
    } else if (!FilterReceived(child, lastIndex, highest)) {
      return false;
    }
    ++i;
  }
  return true;
}

// The element's name, value and attributes, without its sub-elements.
void CopyElementAlone(MXmlItem const& from, MXmlItem& to) {
  to.SetName(from.GetName());
  to.SetValue(from.GetValue());
  for (int k = 0; k < from.GetAttributes().GetCount(); ++k)
    to.SetAttribute(from.GetAttributes()[k]->name, from.GetAttributes()[k]->value);
}

// Copies into offer the tree with only the presets worth offering: never exchanged, and named by
// the user (not "Preset 3"). A preset without an exchange index must have a name. Returns how many
// it copied. The file's presets are mostly exchanged ones, so they are left out rather than copied
// and deleted.
int CopyOffered(MXmlItem& element, MXmlItem& offer) {
  int kept = 0;
  MString const nameKey("name");
  MString const indexKey(ExchangeIndexKey);
  MString const defaultWord("preset");
  for (int i = 0; i < element.GetSubItemCount(); ++i) {
    MXmlItem& child = *element.GetSubItemAt(i);
    if (!ExchangeIsNamed(child, ExchangePresetName)) {
      auto* copy = new MXmlItem(offer, MString());
      CopyElementAlone(child, *copy);
      kept += CopyOffered(child, *copy);
      continue;
    }
    if (child.HasAttribute(indexKey)) continue;
    MString const name = child.GetExistingAttribute(nameKey);
    if (name.IsEmpty() || name.Search(defaultWord, 0) >= 0) continue;
    *new MXmlItem(offer, MString()) = child;
    ++kept;
  }
  return kept;
}

void DropEmptyFolders(MXmlItem& element) {
  for (int i = element.GetSubItemCount() - 1; i >= 0; --i) {
    MXmlItem& child = *element.GetSubItemAt(i);
    DropEmptyFolders(child);
    if (ExchangeIsNamed(child, ExchangeFolderName) && child.GetAttributes().GetCount() == 0 &&
        child.GetSubItemCount() == 0)
      child.Delete();
  }
}

bool IsOkReply(MHTTPStream& http) {
  MString line;
  http.ReadLine(line);
  CutOffClassificators::Whitespace blank;
  line.CutOffFromBeginningT(blank);
  line.CutOffFromEndT(blank);
  return MLocale::CompareStringsNoCS(line, MString("OK")) == 0;
}

}  // namespace

int MPresetManagerBase::PerformOnlineExchange(MString const& address, MControl* parent) {
  MString const path = GetPresetFilePath();
  MXmlItem root;
  root.SetName(MString("presets"));
  MPresetFileState::Enum state = LoadPresetFile(path, root);
  root.SetAttribute(MString("LastOnlineExchange"), MDateTime::GetCurrent().GetString());

  auto progress = std::make_unique<MProgressWindow>(
      ExchangeText("Searching for internet connection for online preset exchange"), parent, 0.0, 5.0, 0.0, 1, 1,
      MString());
  progress->Show();
  auto advance = [&] {
    progress->TestCancelledState();
    progress->Increase(1, 0);
  };

  MXmlItem received;
  try {
    advance();
    progress->SetText(ExchangeText("Performing online preset exchange"), 0);
    MHTTPStream http;
    PostToExchange(http, address, ManagerName, "receive", nullptr);
    ReadReply(http, received);
  } catch (MException const&) {
    received = MXmlItem();
  }
  if (received.GetAttributes().GetCount() == 0 && received.GetSubItemCount() == 0) {
    // The start of this run is kept, so the next one waits its interval.
    SavePresetFile(path, root, state);
    ThrowServerUnreachable();
  }
  advance();

  DropNamelessFolders(received);
  int const lastIndex = ReadExchangeIndex(root, 0);
  int highest = 0;
  if (!FilterReceived(received, lastIndex, highest)) return 0;
  int const newIndex = highest + 1;
  int const merged = Merge(root, received, newIndex, 0);
  advance();

  MXmlItem offer;
  CopyElementAlone(root, offer);
  int const offered = CopyOffered(root, offer);
  DropEmptyFolders(offer);
  advance();

  if (offered > 0) {
    // Own presets are offered once: from now on they carry an index.
    SetExchangeIndex(root, 0, MString("0"));
    MMemoryStream deflated;
    offer.SaveCompressed(deflated, MString("utf-8"));
    MString const data = deflated.GetHexaString(1);
    bool accepted = false;
    try {
      MHTTPStream http;
      PostToExchange(http, address, ManagerName, "send", &data);
      accepted = IsOkReply(http);
    } catch (MException const&) {
    }
    if (!accepted) ThrowServerUnreachable();
  }
  advance();

  root.SetAttribute(MString(ExchangeIndexKey), newIndex);
  SavePresetFile(path, root, state);
  advance();
  return merged;
}
