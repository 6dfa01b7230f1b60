#pragma once

#include "core/MString.h"

class MHTTPCancellation;

// Sends a short user note to a web endpoint as a form post: the e-mail address, a text, a subject,
// a check hash (MD5 of the check key, the subject and the e-mail address in their 8-bit forms, in
// upper-case hex) and optionally one attachment. It has no instances and keeps no state; the one
// operation blocks the calling thread (any thread) for the whole exchange, which another thread
// may end through a cancellation: the sending then throws (its connection's failure, or "The note
// was cancelled."), never reporting a cut-off reply as accepted.
class MNoteWindow {
public:
  MNoteWindow() = delete;

  // url: "http://host[:port]/path". Without an attachment name no attachment field is sent; with
  // one, the content goes under "attachementhex" when hex is non-zero, else "attachement", as it is.
  // The server accepts with a 2xx reply and an empty body. A 2xx reply with a body is a refusal,
  // thrown as an MException carrying the body (code 0; at most its first 4096 bytes are read);
  // any other final status throws too, and so do the HTTP stream's own failures.
  static void SendNoteToServer(MString const& url, MString const& subject, MString const& checkKey, MString const& text,
                               MString const& email, MString const& attachmentName, MString const& attachment, char hex,
                               MHTTPCancellation* cancellation = nullptr);
};
