#include "installer/MDownloader.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/MError.h"
#include "core/MLocale.h"
#include "core/MRand.h"
#include "core/MTestSeam.h"
#include "core/MTranslator.h"
#include "installer/MRecordTrust.h"
#include "installer/MRunLock.h"
#include "installer/MSetupTestSeam.h"
#include "io/MAtomicFileStream.h"
#include "io/MFile.h"
#include "io/MFileLock.h"
#include "io/MFileStream.h"
#include "io/MFileSystem.h"
#include "io/MHTTPStream.h"
#include "io/MMD5Stream.h"
#include "io/MMemoryStream.h"
#include "io/MPathFormat.h"
#include "io/MXmlItem.h"
#include "richtext/MContent.h"
#include "widgets/MButton.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MProgressWindow.h"

namespace {

struct AbsoluteClockSeam : MTestSeam<AbsoluteClockSeam, double (*)()> {};

// A part (or a whole file) that fails this often on one mirror is fetched from the next; once it
// failed so on every mirror, the download ends with its error.
constexpr int kAttemptsPerMirror = 3;
constexpr int kPartsPerSpeedText = 4;
constexpr int kReadBlock = 256 << 10;
// An index names each file and part in well under a hundred bytes: 16 MiB, as sent and as text,
// is far more than any product needs, and a mirror (or anyone on the plain-HTTP road) that sends
// more, or a small body that inflates past it, is one that failed.
constexpr int kMaxIndexSize = 16 << 20;

// Seconds since 2001-01-01.
double AbsoluteTime() {
  if (auto clock = AbsoluteClockSeam::Get()) return clock();
  return MRand::AbsoluteTime();
}

long long NowMs() { return static_cast<long long>(AbsoluteTime() * 1000.0); }

MContent Text(MString const& text) { return MContent(text, MContent::SingleLine); }

MString Attribute(char const* name) { return MString(name); }

[[noreturn]] void ThrowNoMirrors() { MThrow(0, "No mirrors are available. Please check your internet connection."); }

// A whole decimal number (an optional minus and digits only), as the downloader writes them.
bool ReadDecimal(MString const& text, long long& value) {
  int used = 0;
  value = MLocale::StringToInteger(text, 10, &used);
  bool const digits = used > 0 && !(used == 1 && text[0].code == '-');
  return digits && used == text.GetLength() && used <= 19;
}

long long ReadNumber(MXmlItem const& item, char const* name) {
  return MLocale::StringToInteger(item.GetAttribute(Attribute(name), MString("0")), 10);
}

// A saved resume position is usable when it is a plain number inside the file's parts and the
// index's total size: anything else would let Seek and Truncate grow a file without bound or skip
// parts that do not exist.
bool IsUsableFile(MXmlItem const& file, long long size) {
  long long index = 0;
  long long offset = 0;
  if (!ReadDecimal(file.GetAttribute(Attribute("NextPartIndex"), MString("0")), index) ||
      !ReadDecimal(file.GetAttribute(Attribute("NextPartSize"), MString("0")), offset))
    return false;
  int parts = 0;
  for (int i = 0; i < file.GetSubItemCount(); ++i)
    if (file.GetSubItemAt(i)->IsNamed(MString("Part"))) ++parts;
  return index >= 0 && index <= parts && offset >= 0 && offset <= size;
}

bool IsUsableState(MXmlItem const& state) {
  long long size = 0;
  if (!ReadDecimal(state.GetAttribute(Attribute("Size"), MString("0")), size) || size < 0) return false;
  for (int i = 0; i < state.GetSubItemCount(); ++i) {
    MXmlItem const& item = *state.GetSubItemAt(i);
    if (item.IsNamed(MString("File")) && !IsUsableFile(item, size)) return false;
  }
  return true;
}

bool IsEntry(MXmlItem const& item) { return item.IsNamed(MString("File")) || item.IsNamed(MString("Directory")); }

// Every folder and file the index names lies below the download folder.
void CheckNames(MXmlItem const& state) {
  for (int i = 0; i < state.GetSubItemCount(); ++i) {
    MXmlItem const& item = *state.GetSubItemAt(i);
    if (IsEntry(item) && !MFile::IsValidStoredName(item.GetValue()))
      MThrow(0, "Invalid file name \"{0}\".", item.GetValue());
  }
}

// Whether the index names the bundle folder entry (a relative folder name) or something inside it.
bool IndexNames(MXmlItem const& state, MString const& entry) {
  MString prefix = entry;
  prefix << "/";
  for (int i = 0; i < state.GetSubItemCount(); ++i) {
    MXmlItem const& item = *state.GetSubItemAt(i);
    if (!IsEntry(item)) continue;
    MString const& name = item.GetValue();
    if (MFileSystem::IsSameText(name, entry) ||
        (name.GetLength() > prefix.GetLength() &&
         MFileSystem::IsSameText(name.GetSubString(0, prefix.GetLength()), prefix)))
      return true;
  }
  return false;
}

bool ContainsNoCase(MString const& text, char const* word) {
  MString const w(word);
  for (int i = 0; i + w.GetLength() <= text.GetLength(); ++i)
    if (MLocale::CompareStringsNoCS(text, i, w, 0, w.GetLength()) == 0) return true;
  return false;
}

// The body of a reply (the mirror's index), held whole.
class Body {
public:
  char const* Data() const { return data_.get(); }
  int Size() const { return static_cast<int>(size_); }

  // The whole body of the reply; false when it ended before its Content-length or is longer than
  // limit bytes (announced or sent), which is not read on.
  bool Read(MHTTPStream& http, int limit) {
    size_ = 0;
    if (http.GetSize() > limit) return false;
    // One byte past the limit is enough to know the body is too long.
    std::size_t const most = static_cast<std::size_t>(limit) + 1;
    for (;;) {
      if (capacity_ - size_ < kReadBlock && capacity_ < most) {
        std::size_t const capacity = std::min(most, std::max<std::size_t>(2 * capacity_, size_ + kReadBlock));
        std::unique_ptr<char[]> grown(new char[capacity]);
        if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
        data_ = std::move(grown);
        capacity_ = capacity;
      }
      int const n = http.Read(data_.get() + size_, static_cast<int>(std::min(capacity_, most) - size_));
      if (n <= 0) break;
      size_ += static_cast<std::size_t>(n);
      if (size_ > static_cast<std::size_t>(limit)) return false;
    }
    return http.GetBodyEnd() == MHTTPStream::BodyEnd::Complete;
  }

private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

class Downloader {
public:
  explicit Downloader(MString const& bundlePath)
      : folder_(MPathFormat<0>::ExtractFilePathNoExt(bundlePath)),
        statePath_(MPathFormat<0>::AppendPath(folder_, MString("downloader.dat"))) {}

  void Run(MXmlItem& definition);
  void CloseWindow() {
    if (!window_) return;
    window_->Hide();
    window_.reset();
  }

private:
  void OpenWindow(MString const& id);
  void LoadState();
  // The index from the first mirror that delivers a usable one; false when none does or the user
  // cancelled.
  bool FetchIndex();
  // The mirror's index into `index`: false when the mirror failed to deliver a usable one. Any
  // thread.
  static bool ReadIndex(MHTTPCancellation& requests, MString const& base, MXmlItem& index);
  // The network work of one step on a thread of its own, while the window paints and answers its
  // Cancel and close; false when the user cancelled (the step may have done its work or part of
  // it, or run on alone: it owns what it touches and reaches nothing of the downloader). The
  // step's own MException (the local file's) passes on.
  bool Await(std::function<void()> const& step) {
    return window_->Await(step, [requests = requests_] { requests->Cancel(); });
  }
  void ChooseMirror();
  // synced: on the disk before it counts (the table's events); else only whole or absent for a
  // later run while the machine keeps running (see the class paragraph on a crash).
  void SaveState(bool synced = true) {
    MAtomicFileStream file(statePath_);
    state_.SaveCompressed(file, MString("utf-8"));
    file.Commit(synced);
  }
  // Holds each file the state calls finished to the index's MD5 as it stands on the disk now: one
  // changed, cut short or gone since is fetched again, and the counts of what is downloaded follow.
  // False when the user cancelled.
  bool CheckFinishedFiles();
  enum class Verdict { Good, Bad, Cancelled };
  // The finished file's local file against its MD5, and its size when good.
  Verdict CheckFinishedFile(MXmlItem const& file, long long& size);
  // False when the user cancelled.
  bool TransferFile(MXmlItem& file);
  // The whole file's MD5 as it stands on the disk: read through a duplicate of the file by
  // position, behind the writes. The parts' steps read the bytes of the parts already good beside
  // each block they fetch, in the same pass as the block's own digest; HashFile reads the rest.
  // Shared with the steps, one at a time.
  struct FileCheck {
    MFileStream reader;
    std::unique_ptr<char[]> block = std::make_unique<char[]>(kReadBlock);
    MMD5Stream md5;
    std::atomic<bool> stop{false};
  };
  // One fetch of a part, owned by its step: what it reads and what it gives back.
  struct PartStep {
    MString url;
    MString expected;
    std::shared_ptr<MFileStream> local;
    long long offset = 0;
    std::shared_ptr<MHTTPCancellation> requests;
    std::shared_ptr<char[]> block;
    std::shared_ptr<FileCheck> check;
    bool good = false;
    long long length = 0;
  };
  // Streams the part's body onto the local file at offset (where it stands), hashing it on the
  // way, and advances the file's check over the bytes before offset; whether the part is good,
  // and its length. A body that is not good (a cancelled request's among them) is cut off the
  // file again. Runs as a step of Await.
  static void Attempt(PartStep& step);
  // Completes the file's check with the rest of the file as it now stands on the disk, on a
  // thread of its own; false when the user cancelled.
  bool HashFile(std::shared_ptr<FileCheck> const& check, MString& hash);
  // One file's transfer under way: where it stands, and the descriptors it goes through.
  struct FileRun {
    FileRun(MXmlItem& file, MString const& localPath) : file(file), localPath(localPath) {}
    MXmlItem& file;
    MString localPath;
    MString fileId;
    std::shared_ptr<MFileStream> local;
    std::shared_ptr<FileCheck> check;
    long long offset = 0;
    int partIndex = 0;
    // The running downloaded value when the file began.
    long long startValue = 0;
  };
  // The local file opened and cut back to its saved parts, the check reading behind it.
  void OpenFile(FileRun& run);
  void SaveProgress(FileRun& run, bool synced);
  // Every part not yet fetched, in order; false when the user cancelled (the state saved).
  bool FetchParts(FileRun& run);
  // One part onto the file, from the mirrors in turn; false when the user cancelled. Throws once
  // every mirror failed.
  bool FetchPart(FileRun& run, MXmlItem const& part, long long& length);
  // The whole file as it stands at its path against its MD5; the file is closed.
  Verdict CheckFile(FileRun& run);
  MString PartUrl(MString const& fileId, MString const& name) const {
    MString url = mirrors_[current_];
    url << fileId << "." << name << ".zip";
    return url;
  }
  // The failures of one part or file: on the current mirror, and the mirrors it failed on.
  struct Failures {
    int here = 0;
    std::size_t mirrorsFailed = 0;
  };
  // Counts a failure: after a few on the current mirror the next one is current. False once
  // every mirror failed.
  bool CountFailure(Failures& failures);
  void ShowSpeed(long long startMs, long long length, long long nowValue);
  void Finish();

  MString folder_;
  MString statePath_;
  MXmlItem state_;
  std::vector<MString> mirrors_;
  unsigned current_ = 0;
  long long downloaded_ = 0;
  MString totalText_;
  std::unique_ptr<MProgressWindow> window_;
  // Held for the whole run: a second start on the same folder touches nothing.
  MFileLock lock_;
  // The request of the step under way, given up when the user cancels; shared with the steps.
  std::shared_ptr<MHTTPCancellation> requests_ = std::make_shared<MHTTPCancellation>();
  // A part's body passes through this block on its way to the file: the memory a part takes does
  // not grow with the part.
  std::shared_ptr<char[]> block_{new char[kReadBlock]};
  double speedSum_ = 0;
  int speedCount_ = 0;
};

void Downloader::OpenWindow(MString const& id) {
  MString caption = id;
  caption << MTranslated(" downloader");
  // A window manager's close asks the cancel question and leaves the window standing: the
  // transfer looks at the answer after its part and saves its state before it ends. An empty
  // range would show a full bar and nothing left to do while nothing is measured yet: the bar
  // stays empty, and without an estimate, until the transfer sets its range.
  window_ = std::make_unique<MProgressWindow>(Text(MTranslated("Connecting the download server...")), nullptr, 0.0, 1.0,
                                              0.0, 1, 1, caption);
  window_->Show();
  window_->SetCanCancel(1);
  window_->ThrowOnCancel = false;
  window_->Flags.ResizableX = window_->Flags.ResizableY = true;
}

void Downloader::LoadState() {
  if (!MFile::Exists(statePath_)) return;
  try {
    // A link in the user's folder would let the user choose what root reads as the state.
    if (MFileSystem::GetKind(MFile::GetCorrectPath(statePath_)) != MFileSystem::Kind::Link) {
      // The state is the index with a few attributes more: past the index's bound it is damaged.
      MFileStream file(statePath_, OpenRead);
      state_.LoadCompressed(file, kMaxIndexSize);
      file.Close();
      CheckNames(state_);
      if (IsUsableState(state_)) return;
    }
  } catch (MException&) {
  }
  // A corrupt (or tampered) state is dropped without a message; the index is fetched anew.
  state_ = MXmlItem();
  MFile::DeleteFile(statePath_);
}

bool Downloader::ReadIndex(MHTTPCancellation& requests, MString const& base, MXmlItem& index) {
  try {
    MHTTPStream http;
    MHTTPCancellation::Scope cancellable(requests, http);
    http.InitGET(MPathFormat<0>::AppendPath(base, MString("INDEX.ZIP")));
    if (!http.Process(10)) return false;
    Body body;
    // A body cut short would load as the elements read so far: part of the product.
    if (!body.Read(http, kMaxIndexSize)) return false;
    MMemoryStream stream;
    stream.Attach(const_cast<char*>(body.Data()), body.Size());
    index.LoadCompressed(stream, kMaxIndexSize);
    return IsUsableState(index);
  } catch (MException&) {
    return false;
  }
}

bool Downloader::FetchIndex() {
  for (MString const& base : mirrors_) {
    struct IndexStep {
      MString base;
      MXmlItem index;
      bool delivered = false;
    };
    auto const step = std::make_shared<IndexStep>();
    step->base = base.GetOwnCopy();
    if (!Await([step, requests = requests_] { step->delivered = ReadIndex(*requests, step->base, step->index); }))
      return false;
    if (!step->delivered) continue;
    state_ = step->index;
    CheckNames(state_);
    return true;
  }
  return false;
}

void Downloader::ChooseMirror() {
  MRand::Global = MRand::SeedFromAbsoluteTime(AbsoluteTime());
  MRand::Step(MRand::Global);
  current_ = (MRand::Global >> 16) % static_cast<unsigned>(mirrors_.size());
}

void Downloader::Run(MXmlItem& definition) {
  MString const id = definition.GetExistingAttribute(Attribute("ID"));
  MXmlItem::Iterator mirrors;
  mirrors.Reset(definition, MString("Mirror"));
  while (MXmlItem* mirror = mirrors.GetNext()) {
    MString base = mirror->GetValue();
    if (base.IsEmpty() || base[base.GetLength() - 1].code != '/') base << "/";
    base << id << "/";
    mirrors_.push_back(base);
  }
  if (mirrors_.empty()) ThrowNoMirrors();

  MFile::CreatePath(folder_);
  // One run at a time on the download: a second start, before it reads or writes anything,
  // tells the user and ends, so the runs never cut the file back under each other.
  if (!MTakeRunLock(lock_, statePath_)) return;
  OpenWindow(id);
  LoadState();
  if (!MFile::Exists(statePath_)) {
    bool const fetched = FetchIndex();
    // Nothing is saved yet: a later start fetches the index again.
    if (window_->Cancelled) {
      CloseWindow();
      return;
    }
    if (!fetched) MThrow(0, "Could not connect to any download server. Please check your internet connection.");
    SaveState();
  }
  for (int i = 0; i < state_.GetSubItemCount(); ++i) {
    MXmlItem const& item = *state_.GetSubItemAt(i);
    if (item.IsNamed(MString("Directory"))) MFile::CreatePath(MPathFormat<0>::AppendPath(folder_, item.GetValue()));
  }
  ChooseMirror();
  if (!CheckFinishedFiles()) {
    CloseWindow();
    return;
  }

  long long const size = ReadNumber(state_, "Size");
  downloaded_ = ReadNumber(state_, "Downloaded");
  long long const total = ReadNumber(state_, "DownloadedTotal");
  totalText_ = MPathFormat<0>::GetSizeString(size);
  window_->SetText(Text(MTranslated("Downloading files...")), 0);
  window_->SetRange(0.0, static_cast<double>(size), 0);
  window_->Set(static_cast<double>(total), 0);
  window_->InitializeStart();

  for (int i = 0; i < state_.GetSubItemCount(); ++i) {
    MXmlItem& file = *state_.GetSubItemAt(i);
    if (!file.IsNamed(MString("File"))) continue;
    if (!TransferFile(file)) {
      CloseWindow();
      return;
    }
  }
  Finish();
}

bool Downloader::CheckFinishedFiles() {
  long long verified = 0;
  long long partial = 0;
  bool changed = false;
  for (int i = 0; i < state_.GetSubItemCount(); ++i) {
    MXmlItem& file = *state_.GetSubItemAt(i);
    if (!file.IsNamed(MString("File"))) continue;
    if (!file.HasAttribute(Attribute("Finished"))) {
      partial += ReadNumber(file, "NextPartSize");
      continue;
    }
    long long size = 0;
    Verdict const verdict = CheckFinishedFile(file, size);
    if (verdict == Verdict::Cancelled) return false;
    if (verdict == Verdict::Good) {
      verified += size;
      continue;
    }
    file.DeleteAttribute(Attribute("Finished"));
    file.SetAttribute(Attribute("NextPartIndex"), 0);
    file.SetAttribute(Attribute("NextPartSize"), 0LL);
    changed = true;
  }
  if (!changed) return true;
  // The bar and the next files count only what the folder holds now.
  state_.SetAttribute(Attribute("Downloaded"), verified);
  state_.SetAttribute(Attribute("DownloadedTotal"), verified + partial);
  SaveState();
  return true;
}

Downloader::Verdict Downloader::CheckFinishedFile(MXmlItem const& file, long long& size) {
  MString const localPath = MPathFormat<0>::AppendPath(folder_, file.GetValue());
  window_->SetText(Text(MTranslated("Checking file integrity...")), 0);
  auto const check = std::make_shared<FileCheck>();
  MString hash;
  try {
    // Only the file itself: a link, a folder or nothing at the name is a file to fetch.
    check->reader.Open(localPath, MSet<unsigned char>(OpenRead | OpenNoLink));
    if (!HashFile(check, hash)) return Verdict::Cancelled;
    size = check->reader.GetSize();
  } catch (MException&) {
    return Verdict::Bad;
  }
  return MLocale::CompareStringsNoCS(hash, file.GetExistingAttribute(Attribute("md5"))) == 0 ? Verdict::Good
                                                                                            : Verdict::Bad;
}

bool Downloader::TransferFile(MXmlItem& file) {
  MString const localPath = MPathFormat<0>::AppendPath(folder_, file.GetValue());
  Failures fileFailures;
  for (;;) {
    if (MFile::Exists(localPath) && file.HasAttribute(Attribute("Finished"))) return true;
    FileRun run(file, localPath);
    OpenFile(run);
    if (!FetchParts(run)) return false;
    Verdict const verdict = CheckFile(run);
    if (verdict == Verdict::Cancelled) return false;
    if (verdict == Verdict::Good) {
      window_->SetText(Text(MTranslated("Downloading...")), 0);
      file.SetAttribute(Attribute("Finished"), MString("1"));
      downloaded_ = run.startValue + run.offset;
      state_.SetAttribute(Attribute("Downloaded"), downloaded_);
      state_.SetAttribute(Attribute("DownloadedTotal"), downloaded_);
      SaveState();
      return true;
    }
    // Every part matched, the whole does not (or is no longer at its path): fetched again from its
    // first part, a few times from each mirror in turn.
    file.SetAttribute(Attribute("NextPartIndex"), 0);
    file.SetAttribute(Attribute("NextPartSize"), 0LL);
    if (!CountFailure(fileFailures)) {
      state_.SetAttribute(Attribute("DownloadedTotal"), run.startValue);
      SaveState();
      ThrowNoMirrors();
    }
    window_->SetText(Text(MTranslated("Download failed, retrying...")), 0);
  }
}

void Downloader::OpenFile(FileRun& run) {
  run.fileId = run.file.GetExistingAttribute(Attribute("ID"));
  // Created when missing, then read and written through one descriptor that no link led to.
  // Shared with the part's step, which may run on after a cancel.
  run.local = std::make_shared<MFileStream>();
  MFileStream& local = *run.local;
  // The stream keeps the path it is given as it is: a copy of its own, as the step reads it on
  // its thread while this one goes on with the path.
  local.Append(run.localPath.GetOwnCopy());
  local.Open(MString(), MSet<unsigned char>(OpenRead | OpenWrite));
  run.offset = ReadNumber(run.file, "NextPartSize");
  run.partIndex = static_cast<int>(ReadNumber(run.file, "NextPartIndex"));
  // A file shorter than its saved parts cannot hold them: it starts again from its first part
  // rather than being lengthened with zeros.
  if (run.offset > local.GetSize()) run.offset = run.partIndex = 0;
  local.Seek(run.offset, MStream::Begin);
  local.Truncate();
  run.check = std::make_shared<FileCheck>();
  run.check->reader.OpenDuplicate(local);
  run.startValue = downloaded_;
}

void Downloader::SaveProgress(FileRun& run, bool synced) {
  run.file.SetAttribute(Attribute("NextPartIndex"), run.partIndex);
  run.file.SetAttribute(Attribute("NextPartSize"), run.offset);
  state_.SetAttribute(Attribute("DownloadedTotal"), run.startValue + run.offset);
  SaveState(synced);
}

bool Downloader::FetchParts(FileRun& run) {
  MXmlItem::Iterator parts;
  parts.Reset(run.file, MString("Part"));
  for (int skipped = 0; skipped < run.partIndex && parts.GetNext(); ++skipped) {
  }
  while (MXmlItem* part = parts.GetNext()) {
    long long const startMs = NowMs();
    long long length = 0;
    if (!FetchPart(run, *part, length)) return false;
    run.offset += length;
    ++run.partIndex;
    // Saved at once, so that a run killed from here on resumes after this part.
    SaveProgress(run, false);
    long long const nowValue = run.startValue + run.offset;
    window_->Set(static_cast<double>(nowValue), 0);
    ShowSpeed(startMs, length, nowValue);
    if (window_->Cancelled) {
      SaveProgress(run, true);
      return false;
    }
  }
  return true;
}

bool Downloader::FetchPart(FileRun& run, MXmlItem const& part, long long& length) {
  MString const name = part.GetValue();
  MString const expected = part.GetExistingAttribute(Attribute("md5"));
  Failures failures;
  for (;;) {
    auto const step = std::make_shared<PartStep>();
    step->url = PartUrl(run.fileId, name).GetOwnCopy();
    step->expected = expected.GetOwnCopy();
    step->local = run.local;
    step->offset = run.offset;
    step->requests = requests_;
    step->block = block_;
    step->check = run.check;
    // A step the cancel left running still owns what it gives back.
    bool const ended = Await([step] { Attempt(*step); });
    if (ended && step->good) {
      length = step->length;
      return true;
    }
    // Cancelled during the attempt: the part is not done, and its bytes are off the file.
    if (!ended || window_->Cancelled) {
      SaveProgress(run, true);
      return false;
    }
    if (!CountFailure(failures)) {
      SaveProgress(run, true);
      ThrowNoMirrors();
    }
  }
}

Downloader::Verdict Downloader::CheckFile(FileRun& run) {
  // What is reported complete is what the file holds: its hash is taken from the disk, so that
  // bytes changed behind the run (before they were read back) fail the check as a wrong part
  // would.
  window_->SetText(Text(MTranslated("Checking file integrity...")), 0);
  MString hash;
  if (!HashFile(run.check, hash)) {
    SaveProgress(run, true);
    return Verdict::Cancelled;
  }
  MFileStream& local = *run.local;
  // The hash was read through the run's own descriptor: a file removed or replaced behind the
  // run still matched, though the path holds no such file. Only the file at the path counts, so
  // one that is gone from there is fetched again as a file that does not match.
  bool const good = MFileSystem::IsStillAt(local.GetDescriptor(), MFile::GetCorrectPath(run.localPath)) &&
                    MLocale::CompareStringsNoCS(hash, run.file.GetExistingAttribute(Attribute("md5"))) == 0;
  // Never writable by others: the installer it may be runs as root.
  if (good) MFile::SetFileAttributes(run.localPath, 0755);
  bool const there = good && MFileSystem::IsStillAt(local.GetDescriptor(), MFile::GetCorrectPath(run.localPath));
  local.Close();
  return there ? Verdict::Good : Verdict::Bad;
}

bool Downloader::CountFailure(Failures& failures) {
  if (++failures.here < kAttemptsPerMirror) return true;
  failures.here = 0;
  current_ = (current_ + 1) % static_cast<unsigned>(mirrors_.size());
  return ++failures.mirrorsFailed < mirrors_.size();
}

void Downloader::Attempt(PartStep& step) {
  long long& length = step.length;
  bool& good = step.good;
  MFileStream& local = *step.local;
  char* const block = step.block.get();
  FileCheck& check = *step.check;
  length = 0;
  good = false;
  MMD5Stream md5;
  MHTTPStream http;
  MHTTPCancellation::Scope cancellable(*step.requests, http);
  bool replied = false;
  try {
    http.InitGET(step.url);
    replied = http.Process(0);
  } catch (MException&) {
  }
  while (replied) {
    int n = -1;
    try {
      n = http.Read(block, kReadBlock);
    } catch (MException&) {
      // A broken transfer is one more mirror that failed to deliver.
      break;
    }
    if (n <= 0) {
      // A body cut before its Content-length would be a part with bytes missing.
      if (http.GetBodyEnd() == MHTTPStream::BodyEnd::Complete) {
        md5.Finalize();
        good = MLocale::CompareStringsNoCS(md5.GetHash(), step.expected) == 0;
      }
      break;
    }
    // The local file's own write errors (a full or read-only disk) end the run; they are no mirror's fault.
    local.Write(block, n);
    // As many bytes of the good parts before this one, read back from the disk (fewer once the
    // reader has caught up, or where the file ends short of them).
    int const back = static_cast<int>(std::min<long long>(n, step.offset - check.reader.GetPosition()));
    int const got = back > 0 ? check.reader.Read(check.block.get(), back) : 0;
    MMD5Stream::WritePair(md5, block, check.md5, check.block.get(), got);
    md5.Write(block + got, n - got);
    length += n;
  }
  if (!good && length > 0) {
    local.Seek(step.offset, MStream::Begin);
    local.Truncate();
  }
}

bool Downloader::HashFile(std::shared_ptr<FileCheck> const& check, MString& hash) {
  bool const ended = window_->Await(
      [check] {
        for (int n; !check->stop && (n = check->reader.Read(check->block.get(), kReadBlock)) > 0;)
          check->md5.Write(check->block.get(), n);
        check->md5.Finalize();
      },
      [check] { check->stop = true; });
  if (!ended) return false;
  hash = check->md5.GetHash();
  return true;
}

void Downloader::ShowSpeed(long long startMs, long long length, long long nowValue) {
  float const elapsed = static_cast<float>(NowMs() - startMs) * 0.001f;
  speedSum_ += static_cast<double>(length) / std::max(0.0001, static_cast<double>(elapsed));
  if (++speedCount_ < kPartsPerSpeedText) return;
  double const shown = speedSum_ / kPartsPerSpeedText;
  window_->CustomStatisticsText = MString::Format(MTranslated("Speed: {0}/s\nDownloaded: {1}\nTotal size: {2}"))
                                      .arg(MPathFormat<0>::GetSizeString(static_cast<long long>(shown)))
                                      .arg(MPathFormat<0>::GetSizeString(nowValue))
                                      .arg(totalText_)
                                      .GetString();
  speedSum_ = 0;
  speedCount_ = 0;
}

void Downloader::Finish() {
  // No save here: it would write again what the last synced save (a file's end, or the index's
  // first save) wrote, or what was read.
  window_->Hide();
  MStringList entries;
  MFile::GetFileList(1, 0, folder_, folder_, 0, entries);
  for (int i = 0; i < entries.GetCount(); ++i) {
    MString const& entry = entries[i];
    if (!ContainsNoCase(entry, "setup") ||
        MLocale::CompareStringsNoCS(MPathFormat<0>::ExtractExtension(entry), MString(MFile::ExtensionEXE)) != 0)
      continue;
    // Only a bundle the index named: a folder planted beside the download is never offered.
    if (!IndexNames(state_, entry)) continue;
    if (MShowYesNo(
            Text(MTranslated("The software has successfully been downloaded. Do you want to run the installer now?")),
            nullptr, 1)) {
      MString program = MPathFormat<0>::AppendPath(folder_, entry);
      program << "/Contents/MacOS/setup.bin";
      if (MFile::ExecuteUntrustedFile(program, MRecordTrust::RunUser())) {
        MString line("Started ");
        line << program << " as the invoking user.";
        MCHARBuffer const text = line.GetUTF8(true);
        std::fprintf(stderr, "%s\n", text.GetPointer() ? text.GetPointer() : "");
      }
    }
    CloseWindow();
    return;
  }
  MShowInfo(Text(MTranslated("The software has successfully been downloaded.")), nullptr);
  CloseWindow();
}

}  // namespace

#if M_TEST_SEAMS
void MSetAbsoluteTimeForTests(double (*clock)()) { AbsoluteClockSeam::Set(clock); }
#endif

void MPerformDownloading(MStream& stream, MString const& bundlePath) {
  MXmlItem definition;
  // An empty data file holds no element: a definition without attributes.
  if (stream.GetSize() > 0) definition.LoadCompressed(stream);
  Downloader downloader(bundlePath);
  try {
    downloader.Run(definition);
  } catch (MException& e) {
    downloader.CloseWindow();
    MShowError(Text(e.message), nullptr);
  }
}
