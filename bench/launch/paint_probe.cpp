// Starts a program on the current X display and measures, from the moment it is started:
// the time until its window shows the page (the first frame in which the centred
// 460x640 area holds many colours: text and images, not a blank window), and then, after
// a settling time, the resident memory of the program and all its descendant processes
// (RSS, and PSS, which shares shared pages fairly between processes).
// Usage: paint_probe [--settle-ms N] [--timeout-ms N] [--colours N] -- program [args...]
// (--colours: how many distinct colours count as content; 24 by default)
// Prints one line of JSON.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 460;
constexpr int kHeight = 640;

// Distinct colours in the centred window area, sampled every other pixel.
std::size_t colours_in_window_area(Display* display, std::size_t enough) {
  Window root = DefaultRootWindow(display);
  int screen_width = DisplayWidth(display, DefaultScreen(display));
  int screen_height = DisplayHeight(display, DefaultScreen(display));
  int x = (screen_width - kWidth) / 2;
  int y = (screen_height - kHeight) / 2;
  XImage* image = XGetImage(display, root, x, y, kWidth, kHeight, AllPlanes, ZPixmap);
  if (image == nullptr) return 0;
  std::set<unsigned long> colours;
  for (int row = 0; row < kHeight && colours.size() < enough; row += 2) {
    for (int column = 0; column < kWidth; column += 2)
      colours.insert(XGetPixel(image, column, row));
  }
  XDestroyImage(image);
  return colours.size();
}

std::map<int, int> parent_of_every_process() {
  std::map<int, int> parents;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return parents;
  while (dirent* entry = readdir(proc)) {
    int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state;
    int ppid;
    rest >> state >> ppid;
    parents[pid] = ppid;
  }
  closedir(proc);
  return parents;
}

std::vector<int> process_tree(int root) {
  auto parents = parent_of_every_process();
  std::vector<int> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const auto& [pid, ppid] : parents) {
      if (ppid == tree[i]) tree.push_back(pid);
    }
  }
  return tree;
}

// A "Name:   123 kB" line of a /proc file, in KiB.
long kib_field(const std::string& file, const std::string& name) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int settle_ms = 3000;
  int timeout_ms = 60000;
  std::size_t content_colours = 24;
  int first = 1;
  for (; first < argc; ++first) {
    std::string arg = argv[first];
    if (arg == "--") {
      ++first;
      break;
    }
    if (arg == "--settle-ms" && first + 1 < argc) settle_ms = std::atoi(argv[++first]);
    if (arg == "--timeout-ms" && first + 1 < argc) timeout_ms = std::atoi(argv[++first]);
    if (arg == "--colours" && first + 1 < argc) content_colours = std::atoi(argv[++first]);
  }
  if (first >= argc) {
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
  std::size_t before = colours_in_window_area(display, content_colours);

  auto start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    execvp(argv[first], argv + first);
    _exit(127);
  }
  double paint_ms = -1;
  while (Clock::now() - start < std::chrono::milliseconds(timeout_ms)) {
    if (colours_in_window_area(display, content_colours) >= content_colours) {
      paint_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
    if (waitpid(child, nullptr, WNOHANG) == child) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));

  long rss = 0, pss = 0;
  auto tree = process_tree(child);
  for (int pid : tree) {
    rss += kib_field("/proc/" + std::to_string(pid) + "/status", "VmRSS");
    pss += kib_field("/proc/" + std::to_string(pid) + "/smaps_rollup", "Pss");
  }
  for (int pid : tree) kill(pid, SIGKILL);
  waitpid(child, nullptr, 0);
  XCloseDisplay(display);
  std::printf(
      "{\"first_paint_ms\": %.1f, \"rss_kib\": %ld, \"pss_kib\": %ld, \"processes\": %zu,"
      " \"colours_before\": %zu}\n",
      paint_ms, rss, pss, tree.size(), before);
  return paint_ms < 0 ? 1 : 0;
}
