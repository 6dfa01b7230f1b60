#pragma once
// mpadec::bytestream: the MPEG decoder's own buffered binary file with bit access and a numeric
// control interface. Subclasses supply the six raw operations (a window on another stream, a
// demultiplexer, the decoder itself, an adapter over MStream); this base adds position and length
// bookkeeping, an optional read cache and write buffer, fill-byte padding of short reads, error
// flags, bit reads and writes in both bit orders, and logging of every byte read to a second
// bytestream. Nothing here throws: short reads and writes are reported by count and error flag.
// All positions, lengths and counts are 32-bit. One thread at a time; the log target is borrowed.

#include <cstdint>

namespace mpadec {

class bytestream {
public:
  enum : int { fopen = 1, freadable = 2, fwritable = 4, fseekable = 8, fcangrow = 16 };

  bytestream() = default;
  bytestream(bytestream const&) = delete;
  bytestream& operator=(bytestream const&) = delete;
  // Subclasses close in their own destructors; this one only releases the buffers.
  virtual ~bytestream();

  virtual int rawclose();
  virtual int rawread(void* buf, int n);
  virtual int rawpeek(void* buf, int n);
  virtual int rawwrite(void const* buf, int n);
  virtual int rawseek(int p);
  virtual int rawcontrol(int code, void* p, int a);

  int read(void* buf, int n);  // null buf skips n bytes
  int peek(void* buf, int n);
  int seek(int p);
  int write(void const* buf, int n);
  int close();
  int closemode();
  int setbuffer(int n);
  int setwbuffer(int n);
  int invalidatebuffer(int mode);
  int invalidatewbuffer(int mode);
  int readunlogged(void* buf, int n);
  // Bit access: getbits reads up to 24 bits in the bit order (code 23) and keeps the bit offset.
  unsigned getbits(int n);
  int rflushbits(int n);
  int putbits(unsigned v, int n);
  int wsyncbyte();

  int flags() const { return flags_; }

protected:
  uint8_t* cachearea() { return cache_; }

  uint8_t inlineread_[8] = {};
  uint8_t* cache_ = nullptr;
  int cachesize_ = 0;
  int cachefill_ = 0;
  int cacheoffset_ = 0;
  int cachepos_ = 0;
  int cachedirty_ = 0;
  uint8_t inlinewrite_[8] = {};
  uint8_t* wbuf_ = nullptr;
  int wbufsize_ = 0;
  int wbuffill_ = 0;
  int bitorder_ = 0;
  int rbitpos_ = 0;
  int curbyte_ = 0;
  int wbitorder_ = 0;
  int wpending_ = 0;
  uint32_t wacc_ = 0;
  int wfillbits_ = 0;
  int fillbyte_ = -1;
  int readerror_ = 0;
  int writeerror_ = 0;
  int position_ = 0;
  int writecount_ = 0;
  int length_ = 0;
  bytestream* log_ = nullptr;
  int flags_ = 0;

  // Puts a freshly opened file in the state every subclass's open starts from.
  void resetstate(int length, int flags);

private:
  bool seekable() const { return (flags_ & fseekable) != 0; }
  void pad(void* buf, int from, int n) const;
  int writeuncached(void const* buf, int n);
};

}  // namespace mpadec
