// SIGINT, SIGTERM and SIGHUP as a request to quit: the first one is
// remembered and the message queue turns it into the quit message, so the
// run ends as an ordinary quit does (settings, shots, hashes and the record
// written); a second one ends the process at once, the temporary files of
// the outputs being written removed first.
#pragma once

namespace platform {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP (once per process).
void InstallQuitSignals();
// The first quit signal received, 0 when none.
int QuitSignal();
// Runs `handler` on `number`, interrupted system calls restarted: the one
// way the platform layer installs a signal handler.
void InstallSignalHandler(int number, void (*handler)(int));

}  // namespace platform
