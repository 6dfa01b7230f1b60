#pragma once

// Test seam of the installer's pauses between attempts (MSetupSleep: the refresh of the installer
// copy, the processing engine): they go to this function instead of the thread's sleep. Null
// restores the sleep. Test builds only.
void MSetSetupSleepForTests(void (*sleep)(int ms));
