#pragma once

// Test seam of MProgressWindow::Await (core/MTestSeam.h): while held, the grace a job is given
// before the loop starts does not pass until the job ends, as if the test held the clock. Test
// builds only.
void MHoldAwaitGraceForTests(bool held);
