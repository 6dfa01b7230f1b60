#pragma once

// Test seam of the installer copy's refresh: the wait between two failed copies (1000 ms) goes
// to this function instead of the thread's sleep. Null restores the sleep. Test builds only.
void MSetRefreshSleepForTests(void (*sleep)(int ms));
