// The cleanup of the named temporary file a replacement writes: the record of
// the file being written, the handlers that remove it when a signal ends the
// process, and the function that installs them. Nothing is installed by a
// write: the program's main installs the cleanup beside its other signal
// decisions, and a process that does not (a test, a benchmark) may find a
// temporary file left by a signal, as SIGKILL would leave it.
//
// Linux writes a picture into an unnamed file where the file system allows
// it, which no signal can leave behind; the record covers the named
// temporary files, and the short moment in which an unnamed one has a name.
#pragma once

#include <filesystem>

namespace pirokel {

// Removes the temporary file being written, then ends the process as the
// signal would have, for every signal whose default action ends the process
// and that still has that action; one the process ignores or handles itself
// keeps what it has. Call once, before any file is written. Does nothing on
// Windows, which ends a process without signals.
void InstallTemporaryFileCleanup();

// Holds the cleanup's signals back from the calling thread while the record
// and the file system disagree: between making a temporary file and marking
// it present, and between renaming or removing it and marking it gone. A
// signal taken meanwhile by another thread is handed to this one, which takes
// it when the hold ends.
class CleanupSignalsHeld {
public:
    CleanupSignalsHeld();
    ~CleanupSignalsHeld();
    CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
    CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

private:
    alignas(8) unsigned char m_previous[128];  // the thread's signal mask before the hold
};

// The record, written by one thread at a time: the program writes one file at
// a time. Each is called with the signals held.
//
// The calling thread writes a file from now on: a signal is its to take.
// Claiming the record while another thread holds it is a fault of the program
// and ends it.
void ClaimTemporaryRecord();
// The name the file is about to have; false where it is too long to be
// recorded (the file is then not made or named).
bool RecordTemporaryName(const std::filesystem::path& path);
// The file now stands at the recorded name: a signal removes it.
void MarkTemporaryPresent();
// The file is renamed, removed or never made: the record is free again.
void ReleaseTemporaryRecord();

}  // namespace pirokel
