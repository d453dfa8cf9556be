// Starts a program on the current X display and measures, from the moment it is started:
// the time until its window shows the page (the first frame in which the centred
// 460x640 area holds many colours: text and images, not a blank window), and then, after
// a settling time, the resident memory of the program and all its descendant processes
// (RSS, and PSS, which shares shared pages fairly between processes).
// Usage: paint_probe [--settle-ms N] [--timeout-ms N] [--colours N] -- program [args...]
// (--colours: how many distinct colours count as content; 24 by default)
// Prints one line of JSON.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "probe_support.h"

int main(int argc, char** argv) {
  probe::Options options;
  const int first = probe::read_options(argc, argv, options);
  if (first == 0) {
    std::fprintf(
        stderr,
        "usage: paint_probe [--settle-ms N] [--timeout-ms N] [--colours N] -- program...\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "paint_probe: cannot open the display\n");
    return 2;
  }
  std::size_t before = probe::colours_in_window_area(display, options.colours);

  auto start = probe::Clock::now();
  pid_t child = probe::start_program(argv + first);
  double paint_ms =
      probe::wait_for_paint(display, child, start, options.colours, options.timeout_ms);
  std::this_thread::sleep_for(std::chrono::milliseconds(options.settle_ms));

  long rss = 0, pss = 0;
  auto tree = probe::sample_tree(child);
  for (const auto& process : tree) {
    rss += process.rss_kib;
    pss += process.pss_kib;
  }
  probe::end_tree(child);
  XCloseDisplay(display);
  std::printf(
      "{\"first_paint_ms\": %.1f, \"rss_kib\": %ld, \"pss_kib\": %ld, \"processes\": %zu,"
      " \"colours_before\": %zu}\n",
      paint_ms, rss, pss, tree.size(), before);
  return paint_ms < 0 ? 1 : 0;
}
