#pragma once

// The set-up of every run before it acts on files: umask 022, so that nothing the installer
// creates is writable by others; and, in a process elevated for a user (root with PKEXEC_UID, see
// io/MFileSystem.h), HOME becomes that user's home from the password database, so that "~" and
// the hand-over of created objects name the same folder. A HOME that differed is reported on
// standard error. Without an invoking user HOME stays as it is.
void MPrepareElevatedProcess();
