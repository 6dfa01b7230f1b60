#pragma once

#include <mutex>

#include "core/MString.h"

class MHTTPStream;

// Sends a short user note to a web endpoint as a form post: the e-mail address, a text, a subject,
// a check hash (MD5 of the check key, the subject and the e-mail address in their 8-bit forms, in
// upper-case hex) and optionally one attachment. It has no instances and keeps no state; the one
// operation blocks the calling thread (any thread) for the whole exchange, which another thread
// may end through a Cancellation.
class MNoteWindow {
public:
  MNoteWindow() = delete;

  // Ends a sending under way from another thread, or one that has not begun yet: the sending
  // then throws (its connection's failure, or "The note was cancelled."), never reports a cut-off
  // reply as accepted. Any thread; it outlives the sending it is given to.
  class Cancellation {
  public:
    void Cancel();
    bool IsCancelled();

  private:
    friend class MNoteWindow;
    // The request under way (null: none); a cancelled one is cancelled at once.
    void Attach(MHTTPStream* request);
    std::mutex mutex_;
    MHTTPStream* request_ = nullptr;
    bool cancelled_ = false;
  };

  // url: "http://host[:port]/path". Without an attachment name no attachment field is sent; with
  // one, the content goes under "attachementhex" when hex is non-zero, else "attachement", as it is.
  // The server accepts with a 2xx reply and an empty body. A 2xx reply with a body is a refusal,
  // thrown as an MException carrying the body (code 0; at most its first 4096 bytes are read);
  // any other final status throws too, and so do the HTTP stream's own failures.
  static void SendNoteToServer(MString const& url, MString const& subject, MString const& checkKey, MString const& text,
                               MString const& email, MString const& attachmentName, MString const& attachment, char hex,
                               Cancellation* cancellation = nullptr);
};
