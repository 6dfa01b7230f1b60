#pragma once

// Test seam of the installer copy's refresh: the wait between two failed copies (1000 ms) goes
// to this function instead of the thread's sleep. Null restores the sleep. Test builds only.
void MSetRefreshSleepForTests(void (*sleep)(int ms));

// Test seam of the downloader's clock: the absolute time in seconds since 2001-01-01 (the first
// mirror's choice and the speed of the parts) comes from this function instead of the system
// clock. Null restores the clock. Test builds only.
void MSetAbsoluteTimeForTests(double (*clock)());
