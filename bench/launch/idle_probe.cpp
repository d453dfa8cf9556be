// Starts a program on the current X display, waits until its window shows the page,
// optionally closes the window as a user does (a tray program then only hides it), lets it
// settle, and then samples each process of its tree (the program, WebKit's web and network
// processes) over one or more windows of time: CPU used in the window as a share of one
// core, and resident, anonymous and heap memory at the window's end.
// Usage: idle_probe [--hide] [--settle-ms N] [--window-ms N] [--windows N] [--colours N]
//                   [--timeout-ms N] -- program [args...]
// Prints one line of JSON per window: {"t_s": seconds since start, "processes": [...]}.

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "probe_support.h"

namespace {

void print_window(double t_s, const std::vector<probe::ProcessSample>& before,
                  const std::vector<probe::ProcessSample>& after, double seconds) {
  std::map<pid_t, double> cpu_before;
  for (const auto& process : before) cpu_before[process.pid] = process.cpu_s;
  std::printf("{\"t_s\": %.1f, \"processes\": [", t_s);
  const char* separator = "";
  for (const auto& process : after) {
    auto it = cpu_before.find(process.pid);
    const double used = process.cpu_s - (it == cpu_before.end() ? 0.0 : it->second);
    std::printf(
        "%s{\"name\": \"%s\", \"pid\": %d, \"cpu_pct\": %.3f, \"rss_kib\": %ld,"
        " \"anon_kib\": %ld, \"heap_kib\": %ld}",
        separator, process.name.c_str(), process.pid, 100.0 * used / seconds, process.rss_kib,
        process.anon_kib, process.heap_kib);
    separator = ", ";
  }
  std::printf("]}\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  probe::Options options;
  options.settle_ms = 20000;
  const int first = probe::read_options(argc, argv, options);
  if (first == 0) {
    std::fprintf(stderr,
                 "usage: idle_probe [--hide] [--settle-ms N] [--window-ms N] [--windows N]"
                 " [--colours N] [--timeout-ms N] -- program...\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "idle_probe: cannot open the display\n");
    return 2;
  }
  auto start = probe::Clock::now();
  pid_t child = probe::start_program(argv + first);
  if (probe::wait_for_paint(display, child, start, options.colours, options.timeout_ms) < 0) {
    std::fprintf(stderr, "idle_probe: the page did not show\n");
    probe::end_tree(child);
    return 1;
  }
  if (options.hide && probe::close_windows(display, probe::process_tree(child)) == 0) {
    std::fprintf(stderr, "idle_probe: no window to close\n");
    probe::end_tree(child);
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(options.settle_ms));
  for (int i = 0; i < options.windows; ++i) {
    auto before = probe::sample_tree(child);
    auto from = probe::Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(options.window_ms));
    auto after = probe::sample_tree(child);
    const auto now = probe::Clock::now();
    print_window(std::chrono::duration<double>(now - start).count(), before, after,
                 std::chrono::duration<double>(now - from).count());
  }
  probe::end_tree(child);
  XCloseDisplay(display);
  return 0;
}
