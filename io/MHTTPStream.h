#pragma once

#include <chrono>
#include <mutex>

#include "core/MList.h"
#include "core/MString.h"
#include "io/MAttribute.h"
#include "io/MMemoryStream.h"
#include "io/MSocketStream.h"
#include "io/MStreamTextReader.h"

// The framework's HTTP client: one object makes one plain HTTP/1.0 request (a GET with a query or
// a form POST) over a new connection, follows redirects up to the depth the caller allows, reads
// the reply's status line and headers, and is then read like any stream for the reply body.
// No TLS, no proxy, no chunked transfer, no keep-alive. The reply head is taken from the socket
// stream one byte at a time, so that every body byte after it stays in the stream (its receive
// buffer or the socket) for the caller's reads.
//
// The reply head is bounded, as the peer may be hostile: a line of at most 8 KiB, at most 100
// lines and 64 KiB in all ("HTTP reply header is too long."), all of it within the head time-out
// (30 s; a peer trickling bytes gets "MHTTPStream reading HTTP reply header."). Content-length
// must be a plain decimal number and redirects must stay on http:// (this client speaks nothing
// else). Connecting waits at most its own time-out, and Cancel (from another thread) ends a
// transfer under way. The body must keep an average of at least 1 KiB/s over every 30 s (or
// bring the rest of its Content-length within them): a slower body ends its reads TimedOut, as a
// silent peer does, and no further read gives data.
//
// Failures of the reply head are MExceptions with code 513; connecting, resolving and writing
// fail with the socket stream's errors (code 512). A status outside 200-299 is no exception.
// One thread at a time, except Cancel.
class MHTTPStream : public MTCPClient {
public:
  using FieldList = MList<MAttribute, MItemType::OwnedPointer>;

  enum Method : int { GET = 0, POST = 1 };

  // How the reply body has ended so far, judged from the most recent read.
  enum class BodyEnd {
    Reading,       // no read has come short yet (or no reply has been read)
    Complete,      // the peer closed after the body, or all "Content-length" bytes arrived
    TimedOut,      // no data for the receive time-out before the body was complete
    ReceiveError,  // the connection broke
    ClosedEarly,   // the peer closed before "Content-length" bytes arrived
    Cancelled,     // Cancel was called before the body was complete
  };

  MHTTPStream() = default;
  ~MHTTPStream() override;

  // Splits an address: any scheme before "://" is dropped; the host runs up to the first '/'
  // (the path, from that '/' on, keeps any query; "/" without one); a ":port" after the host
  // gives the port, 80 when there is none or it reads as 0.
  static void ParseURL(MString address, MString& host, MString& path, MPORT& port);

  // Connects and prepares a GET of path with the fields as query (names as they are, values
  // percent-encoded).
  void InitGET(MString const& host, MString const& path, FieldList const* fields, MPORT port);
  // Connects and prepares a GET of a full address; a query in it is sent unchanged.
  void InitGET(MString const& address);
  // Connects and prepares a form POST; names and values are percent-encoded into the body.
  void InitPOST(MString const& host, MString const& path, FieldList const* fields, MPORT port);

  // Sends the request and reads the reply head, following up to depth redirects through
  // "Location" over new connections (a POST is sent again as a POST). True when the final status
  // is 200-299.
  bool Process(int depth);

  // The value of a header of the last reply, any letter case. Throws "Requested HTTP header not
  // found." (513).
  MString GetHeader(MString const& name) const;
  // The last reply's "Content-length"; 0 when it had none.
  long long GetSize() const override { return contentLength_; }
  // Reads the reply body (or, before a reply, whatever the socket has) under the body's pace.
  int Read(void* data, int size) override;
  // Called for every header line of a reply; this class appends the pair to the reply headers.
  virtual void ProcessHeaderRecord(MString const& name, MString const& value);

  // Percent-encoding of a query or form value: ASCII letters and digits stay; characters up to
  // U+00FF become one %XX; others become the %XX of each byte of their UTF-8 form.
  static MString GetHTTPString(MString text);
  // Percent-encoding of a request path: controls, the space and U+0080-U+00FF become one %XX,
  // characters above U+00FF the %XX of their UTF-8 bytes; everything else stays ('/', '?', '%').
  static MString GetHTTPAddressString(MString text);

  BodyEnd GetBodyEnd() const;

  int GetStatus() const { return status_; }
  MString const& GetReason() const { return reason_; }
  int GetMethod() const { return method_; }
  MString const& GetHost() const { return host_; }
  MString const& GetPath() const { return path_; }
  MString const& GetQuery() const { return query_; }
  MPORT GetPort() const { return port_; }
  // Extra request header lines, sent in list order after "Connection: Close".
  FieldList& GetRequestHeaders() { return requestHeaders_; }
  // The header lines of the last reply, sorted by name ignoring case.
  FieldList const& GetReplyHeaders() const { return replyHeaders_; }

protected:
  // The most the whole reply head may take, from the request sent to its empty line.
  int headTimeoutMilliseconds_ = 30000;
  // The body's pace: each window must bring at least the minimum rate's worth of bytes.
  int bodyWindowMilliseconds_ = 30000;
  int bodyMinimumBytesPerSecond_ = 1024;

private:
  // A new socket connected to the host and port, reads and writes blocking.
  void OpenConnection(MString const& host, MPORT port);
  void SendRequest();
  void ReadReplyHead();

  MStreamTextWriter writer_;
  MStreamTextReader reader_;
  FieldList requestHeaders_;
  FieldList replyHeaders_;
  MString host_;
  MString path_;
  MString query_;
  MPORT port_ = 0;
  MMemoryStream body_;
  long long contentLength_ = 0;
  int status_ = -1;
  MString reason_;
  int method_ = GET;
  // Socket bytes received when the reply head ended; what follows is body.
  long long bodyStart_ = 0;
  // The body's pace: on after a reply head; the current window's end and the bytes received at
  // its start; set once the body fell behind, after which reads give nothing.
  bool bodyPaced_ = false;
  bool bodyTooSlow_ = false;
  std::chrono::steady_clock::time_point windowEnd_;
  long long windowStart_ = 0;
  void StartBodyWindow();
};

// Requests that one thread makes and another may give up (a window's Cancel while a worker waits
// on a server): Cancel ends the request registered now (MHTTPStream::Cancel) and every one
// registered after it, until Reset. A Scope registers a request from before its connection until
// its stream is done with, so Cancel never meets a stream being made or destroyed. Any thread.
class MHTTPCancellation {
public:
  class Scope {
  public:
    Scope(MHTTPCancellation& owner, MHTTPStream& request);
    ~Scope();
    Scope(Scope const&) = delete;
    Scope& operator=(Scope const&) = delete;

  private:
    MHTTPCancellation& owner_;
  };

  void Cancel();
  void Reset();
  bool IsCancelled();

private:
  std::mutex mutex_;
  MHTTPStream* active_ = nullptr;
  bool cancelled_ = false;
};
