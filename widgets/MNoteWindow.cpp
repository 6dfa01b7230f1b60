#include "widgets/MNoteWindow.h"

#include <optional>

#include "core/MError.h"
#include "io/MHTTPStream.h"
#include "io/MMD5Stream.h"
#include "io/MMemoryStream.h"

void MNoteWindow::SendNoteToServer(MString const& url, MString const& subject, MString const& checkKey,
                                   MString const& text, MString const& email, MString const& attachmentName,
                                   MString const& attachment, char hex, MHTTPCancellation* cancellation) {
  MString joined(checkKey);
  joined << subject << email;
  // Of the 8-bit form (diacritics removed, one byte per character), as the server recomputes it.
  MString const hash = MMD5Stream::Get(joined);
  MHTTPStream::FieldList fields;
  fields.Add(new MAttribute(MString("email"), email));
  fields.Add(new MAttribute(MString("text"), text));
  fields.Add(new MAttribute(MString("subject"), subject));
  fields.Add(new MAttribute(MString("hash"), hash));
  if (!attachmentName.IsEmpty()) {
    fields.Add(new MAttribute(MString("attachementname"), attachmentName));
    fields.Add(new MAttribute(MString(hex ? "attachementhex" : "attachement"), attachment));
  }
  MString host, path;
  MPORT port = 0;
  MHTTPStream::ParseURL(url, host, path, port);
  MHTTPStream http;
  // Where the cancellation reaches it until it goes.
  std::optional<MHTTPCancellation::Scope> cancellable;
  if (cancellation) cancellable.emplace(*cancellation, http);
  http.InitPOST(host, path, &fields, port);
  // An error status with an empty body is no acceptance, and a redirect beyond the one allowed
  // is no answer at all.
  if (!http.Process(1)) MThrow(0, "The note could not be delivered (HTTP status {0}).", http.GetStatus());
  // A reply is empty or a short refusal: no more than this is read of what the server sends, so
  // a server cannot fill the memory (nor hold the call) with an endless body.
  constexpr int kMostReplyBytes = 4096;
  char bytes[kMostReplyBytes];
  int got = 0;
  while (got < kMostReplyBytes) {
    int const n = http.Read(bytes + got, kMostReplyBytes - got);
    if (n <= 0) break;
    got += n;
  }
  // A reply cut off by the cancellation is no answer.
  if (cancellation && cancellation->IsCancelled()) MThrow(0, "The note was cancelled.");
  MMemoryStream reply;
  if (got > 0) reply.Write(bytes, got);
  MString const body = reply.GetString(1);
  if (!body.IsEmpty()) MThrowText(body, 0);
}
