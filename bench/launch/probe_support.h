#pragma once
// What the launch benchmark's probes share: starting the measured program on the current X
// display, waiting for its page to show, its window closed as a user closes it, and what
// /proc says of the program and its descendants (the WebKit web and network processes).

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace probe {

using Clock = std::chrono::steady_clock;

// The probes' options: --settle-ms N, --timeout-ms N, --colours N (distinct colours that
// count as content), --hide, --window-ms N, --windows N. Defaults are the caller's.
struct Options {
  int settle_ms = 3000;
  int timeout_ms = 60000;
  std::size_t colours = 24;
  bool hide = false;
  int window_ms = 30000;
  int windows = 1;
};

// Reads the options up to "--"; the index of the program's name, or 0 when none follows.
int read_options(int argc, char** argv, Options& options);

// Starts argv[0] with argv in a process group of its own.
pid_t start_program(char** argv);

// Waits until the centred window area shows at least `colours` distinct colours (text and
// images, not a blank window). Milliseconds since `start`, or -1 when the program ended or
// `timeout_ms` passed first.
double wait_for_paint(Display* display, pid_t child, Clock::time_point start, std::size_t colours,
                      int timeout_ms);

// Distinct colours in the centred window area now, up to `enough`.
std::size_t colours_in_window_area(Display* display, std::size_t enough);

// Asks every shown top-level window of these processes to close, as a window manager's
// close button does. Returns how many were asked.
int close_windows(Display* display, const std::vector<pid_t>& pids);

// The program and all its descendants, the program first.
std::vector<pid_t> process_tree(pid_t root);

// Ends the whole tree and reaps the program.
void end_tree(pid_t child);

// One process's counters at one moment.
struct ProcessSample {
  pid_t pid = 0;
  std::string name;   // "program", "web", "network" or the process's own name
  double cpu_s = 0;   // user and system time so far, all threads, dead ones included
  long rss_kib = 0;   // resident memory
  long pss_kib = 0;   // proportional memory (shared pages divided among their users)
  long anon_kib = 0;  // resident anonymous memory (heaps, stacks)
  long heap_kib = 0;  // resident part of the main heap ([heap])
};

std::vector<ProcessSample> sample_tree(pid_t root);

}  // namespace probe
