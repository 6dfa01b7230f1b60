#include "io/MHTTPStream.h"

#include <fcntl.h>

#include <algorithm>
#include <chrono>

#include "core/MError.h"
#include "core/MLocale.h"
#include "core/MStringFormatter.h"
#include "core/MTestSeam.h"
#include "core/MUTF8Forms.h"
#include "io/MHTTPTestSeam.h"
#include "io/MPathFormat.h"

namespace {

// Tests shorten the body's pace window and the reply head's time-out (milliseconds; 0: the real one).
struct BodyWindowSeam : MTestSeam<BodyWindowSeam, int> {};
struct HeadTimeoutSeam : MTestSeam<HeadTimeoutSeam, int> {};

// The code of the HTTP stream's own failures (the reply head, a missing header).
constexpr int kHTTPErrorCode = 513;
// Bounds of a reply head: what no real server needs, and what keeps a hostile one from filling
// the memory.
constexpr long long kMaxHeadLine = 8192;
constexpr int kMaxHeadLines = 100;
constexpr long long kMaxHead = 65536;

}  // namespace

#if M_TEST_SEAMS
void MSetHTTPBodyWindowForTests(int milliseconds) { BodyWindowSeam::Set(milliseconds); }
void MSetHTTPHeadTimeoutForTests(int milliseconds) { HeadTimeoutSeam::Set(milliseconds); }
#endif

namespace {

bool IsAsciiLetterOrDigit(unsigned short c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void AppendPercent(MString& out, unsigned char byte) {
  static char const digits[] = "0123456789ABCDEF";
  char triple[3] = {'%', digits[byte >> 4], digits[byte & 15]};
  out.AddCharacterBuffer(triple, 3);
}

// Appends the code points of text (a surrogate pair is one) through the two encoders: keep(c)
// decides whether a unit up to U+00FF stays as it is; other units up to U+00FF become one %XX.
// Characters above U+00FF become the %XX of their UTF-8 bytes, so the server sees the same bytes
// the text would have in a UTF-8 page.
template <class Keep>
MString PercentEncode(MString const& text, Keep keep) {
  MString out;
  MUTF8Forms::ForEachCodePoint(text, [&](long cp) {
    if (cp <= 0xFF) {
      if (keep(static_cast<unsigned short>(cp)))
        out.AddCharacters(MChar(static_cast<unsigned short>(cp)), 1);
      else
        AppendPercent(out, static_cast<unsigned char>(cp));
      return;
    }
    MUTF8Forms::EncodeCodePoint(cp, [&](unsigned char b) { AppendPercent(out, b); });
  });
  return out;
}

// A decimal Content-length: digits only, no sign, small enough to count bytes with.
bool ParseContentLength(MString const& value, long long& length) {
  if (value.IsEmpty() || value.GetLength() > 18) return false;
  long long n = 0;
  for (int i = 0; i < value.GetLength(); ++i) {
    unsigned short const c = value[i].code;
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  length = n;
  return true;
}

// Hands the head reader the socket's bytes until the head grows beyond its bounds; then the data
// end for the reader, and Over() tells why.
class HeadLimiter : public MStream {
public:
  explicit HeadLimiter(MSocketStream& socket) : socket_(socket) {}
  int Read(void* data, int size) override {
    if (over_) return 0;
    int const n = socket_.Read(data, size);
    unsigned char const* bytes = static_cast<unsigned char const*>(data);
    for (int i = 0; i < n; ++i) {
      ++total_;
      if (bytes[i] == '\n') {
        line_ = 0;
        ++lines_;
      } else {
        ++line_;
      }
    }
    if (line_ > kMaxHeadLine || total_ > kMaxHead || lines_ > kMaxHeadLines) over_ = true;
    return n;
  }
  bool Over() const { return over_; }

private:
  MSocketStream& socket_;
  long long total_ = 0;
  long long line_ = 0;
  int lines_ = 0;
  bool over_ = false;
};

}  // namespace

MHTTPStream::~MHTTPStream() {
  reader_.Close();
  writer_.Discard();
}

void MHTTPStream::ParseURL(MString address, MString& host, MString& path, MPORT& port) {
  int scheme = address.Search(MString("://"), 0);
  if (scheme >= 0) address = address.GetSubString(scheme + 3, address.GetLength());
  int slash = address.Search(MChar('/'), 0);
  if (slash >= 0) {
    host = address.GetSubString(0, slash);
    path = address.GetSubString(slash, address.GetLength());
  } else {
    host = address;
    path = MString("/");
  }
  port = 0;
  int colon = host.Search(MChar(':'), 0);
  if (colon >= 0) {
    port = static_cast<MPORT>(MLocale::StringToInteger(host.GetSubString(colon + 1, host.GetLength()), 10));
    host = host.GetSubString(0, colon);
  }
  if (port == 0) port = 80;
}

void MHTTPStream::OpenConnection(MString const& host, MPORT port) {
  InitTCP();
  // A lookup that hangs (a name server dropping packets) is given up by Cancel like the transfer.
  server.Resolve(host, &cancelled_);
  Connect(port);
  int flags = fcntl(socket_, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK)) fcntl(socket_, F_SETFL, flags & ~O_NONBLOCK);
}

void MHTTPStream::InitGET(MString const& host, MString const& path, FieldList const* fields, MPORT port) {
  status_ = -1;
  method_ = GET;
  OpenConnection(host, port);
  body_.Clear();
  host_ = host;
  path_ = path;
  port_ = port;
  query_.Clear();
  if (fields) {
    for (int i = 0; i < fields->GetCount(); ++i) {
      MAttribute const* field = (*fields)[i];
      if (i > 0) query_ << "&";
      query_ << field->name << "=" << GetHTTPString(field->value);
    }
  }
}

void MHTTPStream::InitGET(MString const& address) {
  ParseURL(address, host_, path_, port_);
  status_ = -1;
  method_ = GET;
  OpenConnection(host_, port_);
  body_.Clear();
  int question = path_.Search(MChar('?'), 0);
  if (question >= 0) {
    query_ = path_.GetSubString(question + 1, path_.GetLength());
    path_ = path_.GetSubString(0, question);
  } else {
    query_.Clear();
  }
}

void MHTTPStream::InitPOST(MString const& host, MString const& path, FieldList const* fields, MPORT port) {
  status_ = -1;
  method_ = POST;
  OpenConnection(host, port);
  host_ = host;
  path_ = path;
  port_ = port;
  query_.Clear();
  body_.Clear();
  if (fields && fields->GetCount() > 0) {
    // The body is declared application/x-www-form-urlencoded, so '&', '=' and the rest must be
    // escaped there as in a query, or a value could split into further fields.
    MString form;
    for (int i = 0; i < fields->GetCount(); ++i) {
      MAttribute const* field = (*fields)[i];
      if (i > 0) form << "&";
      form << GetHTTPString(field->name) << "=" << GetHTTPString(field->value);
    }
    MStreamTextWriter bodyWriter(body_, MString("utf-8"));
    bodyWriter.WriteString(form);
    bodyWriter.Close();
  }
}

void MHTTPStream::SendRequest() {
  MString head;
  if (method_ == POST) {
    head << MString::Format("POST {0} HTTP/1.0\n").arg(GetHTTPAddressString(path_)).GetString();
    head << "Content-Type: application/x-www-form-urlencoded\n";
    head << MString::Format("Content-Length: {0}\n").arg(body_.GetSize()).GetString();
  } else {
    MString target = GetHTTPAddressString(path_);
    if (!query_.IsEmpty()) target << "?" << query_;
    head << MString::Format("GET {0} HTTP/1.0\n").arg(target).GetString();
  }
  head << MString::Format("Host: {0}:{1}\n").arg(host_).arg(static_cast<int>(port_)).GetString();
  head << "Connection: Close\n";
  for (int i = 0; i < requestHeaders_.GetCount(); ++i)
    head << MString::Format("{0}: {1}\n").arg(requestHeaders_[i]->name).arg(requestHeaders_[i]->value).GetString();
  head << "\n";

  writer_.Open(*this, MString("utf-8"));
  try {
    writer_.WriteString(head);
    writer_.Close();
  } catch (MException const&) {
    // The socket failed; drop what is waiting rather than send it again at destruction.
    writer_.Discard();
    throw;
  }
  if (body_.GetSize() > 0) {
    body_.Seek(0, MStream::Begin);
    body_.CopyTo(*this);
  }
}

void MHTTPStream::ReadReplyHead() {
  bodyPaced_ = false;
  HeadLimiter limiter(*this);
  reader_.Open(limiter, MString("utf-8"), 1);
  // One byte per read: whatever follows the head must stay in the stream for the caller.
  reader_.GetReader().buffer.Allocate(1);
  // The whole head within its time-out, however the peer spaces its bytes.
  hasReadDeadline_ = true;
  if (HeadTimeoutSeam::Get() > 0) headTimeoutMilliseconds_ = HeadTimeoutSeam::Get();
  readDeadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(headTimeoutMilliseconds_);
  struct EndHead {
    MHTTPStream& stream;
    ~EndHead() {
      stream.hasReadDeadline_ = false;
      stream.reader_.Close();
    }
  } endHead{*this};
  auto readLine = [&](MString& line) {
    bool const got = reader_.ReadLine(line);
    if (limiter.Over()) MThrow(kHTTPErrorCode, "HTTP reply header is too long.");
    return got;
  };

  MString line;
  if (!readLine(line) || GetLastReadEnd() == ReadEnd::TimedOut || GetLastReadEnd() == ReadEnd::Cancelled)
    MThrow(kHTTPErrorCode, "Invalid HTTP reply header.");
  int space = line.Search(MChar(' '), 0);
  if (line.IsEmpty() || space < 0) MThrow(kHTTPErrorCode, "Invalid HTTP reply header line.");
  status_ = static_cast<int>(MLocale::StringToInteger(line.GetSubString(space + 1, 3), 10));
  reason_ = line.GetSubString(space + 4, line.GetLength());
  reason_.CutOff();
  contentLength_ = 0;
  // Only this reply's headers count: a "Location" of an earlier reply must not be found again.
  replyHeaders_.Clear();

  for (;;) {
    if (!readLine(line) || GetLastReadEnd() == ReadEnd::TimedOut || GetLastReadEnd() == ReadEnd::Cancelled)
      MThrow(kHTTPErrorCode, "MHTTPStream reading HTTP reply header.");
    if (line.IsEmpty()) break;
    int colon = line.Search(MChar(':'), 0);
    if (colon < 0) MThrow(kHTTPErrorCode, "MHTTPStream invalid HTTP reply header line.");
    MString name = line.GetSubString(0, colon);
    MString value = line.GetSubString(colon + 1, line.GetLength());
    name.CutOff();
    value.CutOff();
    ProcessHeaderRecord(name, value);
    if (MLocale::CompareStringsNoCS(name, MString("Content-length")) == 0) {
      // "-5" would call an empty body complete, "12abc" is no length, and digits beyond 18 wrap.
      if (!ParseContentLength(value, contentLength_)) MThrow(kHTTPErrorCode, "Invalid HTTP content length.");
    }
  }
  replyHeaders_.Sort(
      [](MAttribute const* a, MAttribute const* b) { return MLocale::CompareStringsNoCS(a->name, b->name); });
  bodyStart_ = GetReceivedCount();
  if (BodyWindowSeam::Get() > 0) bodyWindowMilliseconds_ = BodyWindowSeam::Get();
  bodyPaced_ = true;
  bodyTooSlow_ = false;
  StartBodyWindow();
}

void MHTTPStream::StartBodyWindow() {
  windowStart_ = GetReceivedCount();
  windowEnd_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(bodyWindowMilliseconds_);
}

int MHTTPStream::Read(void* data, int size) {
  if (!bodyPaced_) return MTCPClient::Read(data, size);
  // A body that fell behind stays ended: a trickle must not be taken up again by the next read.
  if (bodyTooSlow_) return 0;
  // What a window must bring: the rate's worth, or all that the Content-length still lacks.
  auto const quota = [&] {
    long long need = static_cast<long long>(bodyMinimumBytesPerSecond_) * bodyWindowMilliseconds_ / 1000;
    if (contentLength_ > 0) need = std::min(need, contentLength_ - (windowStart_ - bodyStart_));
    return need;
  };
  char* const bytes = static_cast<char*>(data);
  int got = 0;
  for (;;) {
    if (std::chrono::steady_clock::now() >= windowEnd_) {
      if (GetReceivedCount() - windowStart_ < quota()) {
        bodyTooSlow_ = true;
        break;
      }
      StartBodyWindow();
    }
    // Each wait ends at the window's end, or earlier after the receive time-out.
    auto const idleEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(receiveTimeoutMilliseconds_);
    bool const idleFirst = idleEnd < windowEnd_;
    hasReadDeadline_ = true;
    readDeadline_ = idleFirst ? idleEnd : windowEnd_;
    int const n = MTCPClient::Read(bytes + got, size - got);
    hasReadDeadline_ = false;
    if (n < 0) return got > 0 ? got : n;
    got += n;
    if (got == size || GetLastReadEnd() != ReadEnd::TimedOut) break;
    // Nothing for the receive time-out before the window's end: a silent peer ends the read as
    // it always did.
    if (n == 0 && idleFirst) break;
  }
  return got;
}

bool MHTTPStream::Process(int depth) {
  if (method_ != GET && method_ != POST) return false;
  for (;;) {
    SendRequest();
    ReadReplyHead();
    if (depth < 1 || status_ < 300 || status_ > 399) return status_ >= 200 && status_ <= 299;

    MString target = GetHeader(MString("Location"));
    if (target.Search(MString("://"), 0) >= 0) {
      // Only plain HTTP is spoken here: an https:// address fetched over it would go out in clear.
      if (MLocale::CompareStringsNoCS(target.GetSubString(0, 7), MString("http://")) != 0)
        MThrow(kHTTPErrorCode, "HTTP redirect to an address that is not http://.");
      ParseURL(target, host_, path_, port_);
    } else
      path_ = MPathFormat<0>::ChangeFileName(path_, target);
    query_.Clear();
    OpenConnection(host_, port_);
    --depth;
  }
}

MString MHTTPStream::GetHeader(MString const& name) const {
  int index = replyHeaders_.BinarySearch(
      name, [](MAttribute const* a, MString const& key) { return MLocale::CompareStringsNoCS(a->name, key); });
  if (index < 0) MThrow(kHTTPErrorCode, "Requested HTTP header not found.");
  return replyHeaders_[index]->value;
}

void MHTTPStream::ProcessHeaderRecord(MString const& name, MString const& value) {
  replyHeaders_.Add(new MAttribute(name, value));
}

MString MHTTPStream::GetHTTPString(MString text) {
  return PercentEncode(text, [](unsigned short c) { return IsAsciiLetterOrDigit(c); });
}

MString MHTTPStream::GetHTTPAddressString(MString text) {
  return PercentEncode(text, [](unsigned short c) { return static_cast<signed char>(c & 0xFF) > 32; });
}

MHTTPStream::BodyEnd MHTTPStream::GetBodyEnd() const {
  if (status_ < 0) return BodyEnd::Reading;
  long long bodyRead = GetReceivedCount() - bodyStart_;
  if (contentLength_ > 0 && bodyRead >= contentLength_) return BodyEnd::Complete;
  if (bodyTooSlow_) return BodyEnd::TimedOut;
  switch (GetLastReadEnd()) {
    case ReadEnd::Closed:
      // Without "Content-length" an orderly close is how an HTTP/1.0 body ends.
      return contentLength_ > 0 ? BodyEnd::ClosedEarly : BodyEnd::Complete;
    case ReadEnd::TimedOut:
      return BodyEnd::TimedOut;
    case ReadEnd::Failed:
      return BodyEnd::ReceiveError;
    case ReadEnd::Cancelled:
      return BodyEnd::Cancelled;
    default:
      return BodyEnd::Reading;
  }
}

MHTTPCancellation::Scope::Scope(MHTTPCancellation& owner, MHTTPStream& request) : owner_(owner) {
  std::lock_guard<std::mutex> lock(owner_.mutex_);
  owner_.active_ = &request;
  if (owner_.cancelled_) request.Cancel();
}

MHTTPCancellation::Scope::~Scope() {
  std::lock_guard<std::mutex> lock(owner_.mutex_);
  owner_.active_ = nullptr;
}

void MHTTPCancellation::Cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  cancelled_ = true;
  if (active_) active_->Cancel();
}

bool MHTTPCancellation::IsCancelled() {
  std::lock_guard<std::mutex> lock(mutex_);
  return cancelled_;
}

void MHTTPCancellation::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  cancelled_ = false;
}
