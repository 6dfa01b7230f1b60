// The update manager and its server: the address, the index, the downloads and the reinstall
// question.
#include <algorithm>
#include <chrono>
#include <memory>
#include <new>

#include "core/MError.h"
#include "core/MGuard.h"
#include "core/MLocale.h"
#include "core/MScopeGuard.h"
#include "core/MStringFormatter.h"
#include "core/MTestSeam.h"
#include "core/MTranslator.h"
#include "gui/MControlLock.h"
#include "installer/MPrivateCopy.h"
#include "installer/MSetupConfig.h"
#include "installer/MSetupDefinition.h"
#include "installer/MSetupTestSeam.h"
#include "installer/MUpdateInstallerWindow.h"
#include "installer/MUpdateTexts.h"
#include "io/MFileStream.h"
#include "io/MHTTPStream.h"
#include "io/MMemoryStream.h"
#include "io/MPathFormat.h"
#include "richtext/MContent.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MProgressBar.h"
#include "widgets/MStatic.h"

namespace {

struct UpdateServerPortSeam : MTestSeam<UpdateServerPortSeam, int> {};

// Large blocks: every block is one write to the package's file, which is not buffered.
constexpr int kReadBlock = 256 << 10;
// A read returns once its block is full: with a bar, a block is this share of the announced
// body (at least kBarBlock bytes), so that the bar moves while the body comes.
constexpr int kBarSteps = 32;
constexpr int kBarBlock = 4 << 10;
// The bar follows the body at this pace; a bar set per block would cost more than the block.
constexpr std::chrono::milliseconds kBarInterval(25);
// The most a download held in memory (the index) may take; a package goes to a file.
constexpr long long kMostInMemory = 16ll << 20;

using namespace MUpdateTexts;

MString Format(MString const& pattern, MString const& value) { return MStringFormatter(pattern).arg(value).GetString(); }

bool IsPackage(MXmlItem const& entry) {
  return MSetupDefinition::ToInteger(entry.GetAttribute(MString("package"), MString("0"))) != 0;
}

// The server is always on port 80; tests move it to a port of their own.
MPORT UpdateServerPort() {
  int const port = UpdateServerPortSeam::Get();
  return static_cast<MPORT>(port > 0 ? port : 80);
}

[[noreturn]] void ThrowDownloadFailed() { MThrow(0, "Could not download a file from the update server."); }

[[noreturn]] void ThrowNoUpdateServer() {
  MString text("Could not connect to the update server. The computer probably does not have internet access. "
               "Please check ");
  text << MSetupConfig::WebAddress << " for potential updates.";
  MThrowText(MTranslated(text), 0);
}

// The request for the path, its reply head read: a status outside 200-299 fails the download.
void RequestFile(MHTTPStream& http, MString const& host, MString const& path) {
  try {
    http.InitGET(host, path, nullptr, UpdateServerPort());
  } catch (MException&) {
    ThrowNoUpdateServer();
  }
  bool ok = false;
  try {
    ok = http.Process(5);
  } catch (MException&) {
    // A server that took the connection and never answered is as good as none; the client's own
    // texts are for a reply that came and is wrong.
    if (http.GetLastReadEnd() == MSocketStream::ReadEnd::TimedOut) ThrowNoUpdateServer();
    throw;
  }
  if (!ok) ThrowDownloadFailed();
}

// The reply's body into out, the bar (may be null) following it and ending where the body did.
void ReceiveBody(MHTTPStream& http, MStream& out, MProgressBar* bar) {
  double const size = static_cast<double>(http.GetSize());
  long long received = 0;
  auto const showReceived = [&] {
    if (bar) bar->SetAll(0, size, static_cast<double>(received));
  };
  auto nextBar = std::chrono::steady_clock::now() + kBarInterval;
  bool writing = false;
  try {
    int const blockSize =
        bar && http.GetSize() > 0
            ? static_cast<int>(std::clamp<long long>(http.GetSize() / kBarSteps, kBarBlock, kReadBlock))
            : kReadBlock;
    auto const block = std::make_unique<char[]>(static_cast<std::size_t>(blockSize));
    // Room for the announced body at once, rather than a copy at every doubling; a body longer
    // or shorter than announced still grows or ends the stream as it comes. Memory holds no more
    // than a bounded body: the server chooses the size.
    auto* memory = dynamic_cast<MMemoryStream*>(&out);
    if (memory && memory->GetSize() == 0 && http.GetSize() > 0 && http.GetSize() <= kMostInMemory)
      memory->Allocate(static_cast<int>(http.GetSize()));
    for (;;) {
      int const n = http.Read(block.get(), blockSize);
      if (n <= 0) break;
      if (memory && received + n > kMostInMemory) ThrowDownloadFailed();
      writing = true;
      out.Write(block.get(), n);
      writing = false;
      received += n;
      if (bar) {
        auto const now = std::chrono::steady_clock::now();
        if (now >= nextBar) {
          showReceived();
          nextBar = now + kBarInterval;
        }
      }
    }
  } catch (MException&) {
    showReceived();
    // A local file that cannot be written is told as that write: the server is not at fault.
    if (writing && !dynamic_cast<MMemoryStream*>(&out)) throw;
    // A body the stream cannot hold (or a broken connection) is no file.
    ThrowDownloadFailed();
  } catch (std::bad_alloc&) {
    showReceived();
    ThrowDownloadFailed();
  }
  // The bar ends where the body did, whenever it was last moved.
  showReceived();
}

// Refuses an index beyond what the window may show before any entry is looked at.
void CheckIndexBounds(MXmlItem const& index) {
  auto tooLong = [](MString const& text) { return text.GetLength() > MUpdateInstallerWindow::MaxIndexTextLength; };
  int entries = 0;
  for (int i = 0; i < index.GetSubItemCount(); ++i) {
    MXmlItem const& entry = *index.GetSubItemAt(i);
    if (!entry.IsNamed(MString("update"))) continue;
    bool refused = ++entries > MUpdateInstallerWindow::MaxIndexEntries || tooLong(entry.GetValue());
    MList<MAttribute, MItemType::OwnedPointer> const& attributes = entry.GetAttributes();
    for (int a = 0; a < attributes.GetCount() && !refused; ++a)
      refused = tooLong(attributes[a]->name) || tooLong(attributes[a]->value);
    if (refused) MThrow(0, "The update index is too large.");
  }
}

}  // namespace

#if M_TEST_SEAMS
void MSetUpdateServerPortForTests(int port) { UpdateServerPortSeam::Set(port); }
#endif

void MUpdateInstallerWindow::DeriveAddress(MXmlItem& state, MString& host, MString& path) {
  if (!state.HasAttribute(MString("updateaddress"))) {
    // Throws without "id": no way to name the product to the maker's server.
    MString name = state.GetExistingAttribute(MString("id"));
    name << "mac";
    host = MString(MSetupConfig::UpdateServerHost);
    // Encoded as a query value: an "&", "#" or "=" in the id would change the query.
    path = MString("/downloadupdate/?name=");
    path << MHTTPStream::GetHTTPString(name) << "&";
    return;
  }
  MString address;
  if (state.HasAttribute(MString("updateaddressmac"))) {
    address = state.GetAttribute();
  } else {
    address = state.GetAttribute(MString("updateaddress"), MString());
    address << "mac";
  }
  int const slash = address.Search(MChar('/'), 0);
  if (slash < 0) {
    host = address;
    path = MString("/");
  } else {
    host = address.GetSubString(0, slash);
    path = address.GetSubString(slash, address.GetLength());
    if (path[path.GetLength() - 1].code != '/') path << "/";
  }
  path << "?";
}

void MUpdateInstallerWindow::DeriveAddress() { DeriveAddress(setupState, serverHost, requestPath); }

void MUpdateInstallerWindow::ReceiveUpdateList() {
  try {
    DeriveAddress();
  } catch (MException&) {
    // Told as the run's failure, as any other search that finds no index.
    errorText = MTranslated("Sorry. This software does not support automatic updates.");
    MShowError(Text(errorText), this);
    EndModal(MModalValue::Ok);
    return;
  }

  MMemoryStream stream;
  if (!AwaitIndex(stream)) return;
  stream.Seek(0, MStream::Begin);
  try {
    updateIndex.Load(stream);
  } catch (MException&) {
    MThrow(0, "Could not connect the server. Please try again later.");
  }
  stream.Seek(0, MStream::Begin);
  CheckIndexBounds(updateIndex);

  for (int i = 0; i < updateIndex.GetSubItemCount(); ++i) {
    MXmlItem& entry = *updateIndex.GetSubItemAt(i);
    if (!entry.IsNamed(MString("update"))) continue;
    MString const timeText = entry.GetExistingAttribute(MString("time"));
    MDateTime const time = MDateTime::ParseString(timeText);
    if (!IsPackage(entry)) {
      if (installedTime.Compare(time) < 0) updates.Add(&entry);
      continue;
    }
    bool installed = false;
    for (int j = 0; j < setupState.GetSubItemCount() && !installed; ++j) {
      MXmlItem const& record = *setupState.GetSubItemAt(j);
      if (!record.IsNamed(MString("package"))) continue;
      installed = MLocale::CompareStringsNoCS(record.GetExistingAttribute(MString("time")), timeText) == 0;
    }
    if (!installed) packages.Add(&entry);
  }

  if (updates.GetCount() > 0 || packages.GetCount() > 0) {
    updatesList->Actualise();
    packagesList->Actualise();
    UpdateInfo();
    return;
  }
  MShowInfo(Text(MTranslated("No updates or packages are available at the moment.")), this);
  EndModal(MModalValue::Ok);
}

void MUpdateInstallerWindow::DownloadFile(MString const& query, MStream& out, MProgressBar* bar) {
  if (bar) bar->SetAll(0, 100, 0);
  MString path = requestPath;
  path << query;
  FetchFile(serverHost, path, *requests, out, bar);
}

void MUpdateInstallerWindow::FetchFile(MString const& host, MString const& path, MHTTPCancellation& requests,
                                       MStream& out, MProgressBar* bar) {
  MHTTPStream http;
  MHTTPCancellation::Scope cancellable(requests, http);
  RequestFile(http, host, path);
  ReceiveBody(http, out, bar);
  // A body cut before its Content-length (or given up as too slow) would pass as a whole package.
  if (http.GetBodyEnd() != MHTTPStream::BodyEnd::Complete) ThrowDownloadFailed();
}

bool MUpdateInstallerWindow::DownloadInstallUpdate(MXmlItem& entry) {
  StartEntry(entry);
  MString const name = entry.GetExistingAttribute(MString("name"));
  stepText->SetContent(Markup(Format(MTranslated("<b>Installing {0}..."), MMarkup::EscapeText(name))));
  fileInfo->SetContent(Text(Format(MTranslated("Downloading {0}..."), name)));
  MString query("op=getupdate&updatename=");
  // Encoded as a query value, so a name holding "&", "#" or "+" stays one value.
  query << MHTTPStream::GetHTTPString(
      MPathFormat<0>::ExtractFileNameNoExt(entry.GetExistingAttribute(MString("filename"))));
  // On disk, not in memory: a package is as large as the server makes it. The file has no name
  // and goes with the stream.
  MFileStream stream;
  MOpenInstallerTemporaryFile(stream);
  try {
    DownloadFile(query, stream, fileProgress);
  } catch (MException&) {
    // A stop confirmed during the download cancelled it: the run ends as stopped, not failed.
    if (!worker.IsStopped()) throw;
  }
  if (!BeginInstalling()) {
    stopped = true;
    return false;
  }
  MScopeGuard installed([this] { EndInstalling(); });
  return InstallUpdate(entry, stream);
}

bool MUpdateInstallerWindow::IsUpdateUsable(MXmlItem& entry) {
  bool usable = true;
  MGuarded("MUpdateInstallerWindow::IsUpdateUsable", [&] {
    if (IsPackage(entry)) return;
    MDateTime const time = MDateTime::ParseString(entry.GetExistingAttribute(MString("time")));
    if (time.Compare(installedTime) > 0) return;
    MTreeLock lock(*this, 1);
    usable = MShowYesNo(
        Markup(MTranslated("<b>The update has already been installed. Do you want to reinstall it anyway?</b><p><p>"
                           "Reinstalling existing update may help if you experience problems or if you accidentally "
                           "destroyed the software files. However note that this may be dangerous, so it is always "
                           "adviced to use the newest installer instead.")),
        nullptr, 1);
  });
  return usable;
}
