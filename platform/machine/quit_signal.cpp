// SIGINT and SIGTERM as a quit request (quit_signal.h). Platform layer:
// signal handlers that set one flag and nothing more.
#include "platform/machine/quit_signal.h"

#include <signal.h>

#include <cstring>

#include "platform/files/output_file.h"

namespace platform {

namespace {

volatile sig_atomic_t g_quitSignal = 0;

void OnQuitSignal(int number) {
  if (g_quitSignal != 0) {
    // The second request: no more waiting for the run to wind down, but
    // nothing half-written left behind.
    RemovePendingTemporaries();
    signal(number, SIG_DFL);
    raise(number);
    return;
  }
  g_quitSignal = number;
}

}  // namespace

void InstallQuitSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  InstallSignalHandler(SIGINT, OnQuitSignal);
  InstallSignalHandler(SIGTERM, OnQuitSignal);
  // A closed terminal ends the run as Ctrl-C does.
  InstallSignalHandler(SIGHUP, OnQuitSignal);
}

void InstallSignalHandler(int number, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, nullptr);
}

int QuitSignal() { return g_quitSignal; }

}  // namespace platform
