#pragma once

// Test seam of the HTTP client: the window over which a reply body must keep its minimum rate, in
// milliseconds (0: the real 30 s), for streams whose reply head is read after the call. Exists only
// in test builds (core/MTestSeam.h).
void MSetHTTPBodyWindowForTests(int milliseconds);
// The same for the time-out of a reply head (0: the real 30 s).
void MSetHTTPHeadTimeoutForTests(int milliseconds);

struct addrinfo;
// Test seam of name resolution: what stands in for getaddrinfo (null: getaddrinfo itself). It is
// called on the thread of the lookup, which may be one of its own (MNetEntity::ResolveName).
void MSetNameLookupForTests(int (*lookup)(char const* host, addrinfo const* hints, addrinfo** answer));
