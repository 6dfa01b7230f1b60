#pragma once

// The maker's own addresses and constants, the one place that spells them. A build without them
// configured names ".invalid" hosts, which never resolve, so it fails safely: connections fail and
// notes are dropped. The test builds (CMake option MSETUP_LOOPBACK) point the servers at the loopback
// address, where the tests start their own.
namespace MSetupConfig {

// The maker's web address, opened from the pages and the update manager.
inline constexpr char const* WebAddress = "http://www.example.invalid";
// The note posted when a product is removed; the check key is the UTC year times NoteConstant.
inline constexpr int NoteConstant = 271828;

#if MSETUP_LOOPBACK
inline constexpr char const* UpdateServerHost = "127.0.0.1";
inline constexpr char const* NoteAddress = "http://127.0.0.1/submitnoteprog.php";
#else
inline constexpr char const* UpdateServerHost = "updates.example.invalid";
inline constexpr char const* NoteAddress = "http://notes.example.invalid/submitnoteprog.php";
#endif

}  // namespace MSetupConfig
