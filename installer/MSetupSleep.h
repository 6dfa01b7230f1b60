#pragma once

// The installer's pause between two attempts of a step that may succeed later (a file still in
// use, a folder not yet creatable). Tests replace it (installer/MSetupTestSeam.h).
void MSetupSleep(int ms);
