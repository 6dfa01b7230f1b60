#pragma once

#include <atomic>

#include "core/MString.h"

// IPv4 addresses, ports and host-name resolution for the TCP streams. Only IPv4 is used.

// A port number in host byte order; it is turned into network order when a socket address is
// filled.
using MPORT = unsigned short;

// One IPv4 address in network byte order: the first octet is the first byte in memory.
struct MIPADDRESS {
  unsigned int address = 0;

  // "a.b.c.d", first octet first.
  MString GetString() const;
  // Sets the address from a dotted text and returns true when the text is NOT an address (the
  // address is then all ones; 255.255.255.255 also counts as not an address).
  bool ParseString(MString const& text);
};

// A resolved network name. Resolution uses the system resolver, which may block for as long as
// the name service takes (a name server that drops packets: a minute, or for good). One thread
// at a time.
class MNetEntity {
public:
  MNetEntity() = default;

  // The entity becomes the local host. Throws "Could not resolve host network name." (code 512)
  // when the local name cannot be read, and ResolveName's error when it does not resolve.
  void ResolveHost();
  // Looks the name up; on success the address is the first IPv4 address of the answer and the
  // name the official (canonical) name. Throws "Could not resolve network name \"{0}\"." (512).
  // With `cancelled`, the lookup runs on a thread of its own and the call gives it up (with that
  // error) soon after the flag is set, leaving the lookup to finish on its own: a resolver cannot
  // be interrupted.
  void ResolveName(MString const& name, std::atomic<bool> const* cancelled = nullptr);
  // Stores the address and marks the entity resolved; the name comes from a reverse lookup when
  // the family is AF_INET (empty when that fails), and is empty for any other family, which makes
  // no query at all. Never throws.
  void ResolveIP(MIPADDRESS address, int family);
  // A dotted address is taken as it is (ResolveIP with family 0, no query); anything else is
  // resolved as a name (ResolveName, with `cancelled`).
  void Resolve(MString const& text, std::atomic<bool> const* cancelled = nullptr);

  int resolved = 0;
  MString name;
  MIPADDRESS address;
  MPORT port = 0;
};
