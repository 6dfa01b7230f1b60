#pragma once

// Test seam of the processing engine: its pauses between attempts (100 ms) go to this function
// instead of the thread's sleep. Null restores the sleep. Test builds only.
void MSetSetupProcessingSleepForTests(void (*sleep)(int ms));
