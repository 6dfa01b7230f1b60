#pragma once

#include <sys/types.h>

#include <vector>

// Test seam of the group database: after this call MUserRights gives user uid the groups listed
// (their own group among them) in place of what the database says; an empty list returns to the
// database. Exists only in test builds (core/MTestSeam.h).
void MSetUserGroupsForTests(uid_t uid, std::vector<gid_t> const& groups);

// After MUseAccessStandInForTests(true), MUserRights::WriteRefusal judges as it does on a kernel
// without faccessat2; false returns to the kernel's answer.
void MUseAccessStandInForTests(bool standIn);
