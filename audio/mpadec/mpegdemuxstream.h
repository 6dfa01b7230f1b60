#pragma once
// mpadec::mpegdemuxstream: the concatenated payload of one elementary stream (audio stream 0xC0)
// of an MPEG-1 system stream read from a borrowed parent bytestream. Pack headers, other streams'
// packets and padding are skipped; the stream ends at the parent's end, an end code, a system
// header that does not list the stream, or a packet header it does not understand. Not seekable;
// one thread at a time.

#include "audio/mpadec/bytestream.h"

namespace mpadec {

class mpegdemuxstream : public bytestream {
public:
  mpegdemuxstream() = default;
  ~mpegdemuxstream() override;

  // option != 0: system headers are skipped without looking for the stream in them.
  // Returns 0, or -1 when the parent is not readable or holds no packet of the stream.
  int open(bytestream& parent, int streamid, int option);

  int rawclose() override;
  int rawread(void* buf, int n) override;
  int rawpeek(void* buf, int n) override;
  int rawcontrol(int code, void* p, int a) override;

private:
  int nextblock();
  bool parentend() const;
  bool skip(int n);
  int readbyte();
  int peekbyte();

  bytestream* parent_ = nullptr;
  int id_ = 0;
  int left_ = 0;
  int end_ = 0;
  int option_ = 0;
};

}  // namespace mpadec
