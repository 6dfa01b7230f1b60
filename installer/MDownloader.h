#pragma once

#include "core/MString.h"

class MStream;

// The downloader: a small bundle whose data file is a downloader definition (the product's "ID"
// and its "Mirror" base addresses) fetches the product from the mirrors into the folder beside the
// bundle that bears the bundle's name, in parts checked by MD5, resumable across runs through
// "downloader.dat" in that folder, and finally offers to start the installer it fetched.
//
// One run at a time per download folder: a second start while a run holds its lock (a lock file
// beside "downloader.dat") says the work is already under way and ends without touching anything.
// The state is saved after every good part, so that a killed run resumes after its last good
// part; those saves do not wait for the disk (only a file's end, a cancel and a failure do), so a
// crash of the machine itself may cost the saved state, and the download starts over. A file
// counts as finished only once its MD5, read back from the disk, matches, and the file at its
// path still is the one written and read back (one removed or replaced meanwhile is fetched again).
// Each start holds the files the state calls finished to their MD5 again: one changed, cut short
// or gone since is fetched again whole.
//
// The stream is the data file at its start. An MException while the definition is read goes back
// to the caller; every later one closes the progress window and is shown in an error box. Runs on
// the GUI thread, with its own progress window; each request to a mirror (and the part's body
// onto its file) runs on a thread of its own meanwhile, so that the window paints and answers
// while a mirror keeps it waiting. Its Cancel, or a close, answered Yes gives the request up at
// once: the part under way counts as not fetched, the state is saved and the run ends silently.
//
// Everything the mirrors' index names is untrusted, as the program may run elevated: every
// "Directory" and "File" text must be a relative name below the download folder (else "Invalid
// file name \"{0}\"."), saved resume positions outside the index's parts and size make the state
// unusable (it is deleted and the index fetched again), and the installer offered at the end is
// a bundle the index names, started as the invoking user unless root alone can change it.
void MPerformDownloading(MStream& stream, MString const& bundlePath);
