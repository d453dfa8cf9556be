/*
 * Gathers what the probes read from X and /proc. The program is forked into its own process group,
 * the screen's centred area is polled until enough colours show, and WM_DELETE_WINDOW goes to the
 * program's shown top-level windows. process_tree rebuilds the tree from a fresh snapshot of
 * parent pids on each call, so sample_tree and end_tree also see helpers started since the last
 * call. Each sample reads stat, status, smaps_rollup and smaps; a process that ended before its
 * files were read gives zero counters rather than an error.
 */
#include "probe_support.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace probe {
namespace {

// The area sampled for colours, centred on the screen rather than on any window.
constexpr int kWidth = 460;
constexpr int kHeight = 640;

// The name field is skipped by searching for the last ')', because a command name may itself hold
// spaces or parentheses; state and ppid follow it after one space. Entries whose name is not a
// number give 0 from atoi and are skipped, and a process that ended before its stat was read gives
// empty text and is skipped too.
std::map<pid_t, pid_t> parent_of_every_process() {
  std::map<pid_t, pid_t> parents;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return parents;
  while (dirent* entry = readdir(proc)) {
    pid_t pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state;
    pid_t ppid;
    rest >> state >> ppid;
    parents[pid] = ppid;
  }
  closedir(proc);
  return parents;
}

// A "Name:   123 kB" line of a /proc file, in KiB.
long kib_field(const std::string& file, const std::string& name) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // rfind at 0 tests for a prefix; atol skips the padding after the colon and stops at " kB", so
    // "VmRSS:   123456 kB" gives 123456. A missing field or file gives 0.
    if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
  }
  return 0;
}

// The Rss of the [heap] mapping, in KiB.
long heap_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
  bool in_heap = false;
  for (std::string line; std::getline(in, line);) {
    // A mapping's line begins with its address range; its fields with "Name:".
    const std::string first = line.substr(0, line.find(' '));
    // A first word with a dash and no colon starts a new mapping and resets in_heap, so only the
    // Rss line under the [heap] mapping is read; field lines such as "Rss:" carry a colon in their
    // first word.
    if (first.find('-') != std::string::npos && first.find(':') == std::string::npos) {
      in_heap = line.size() >= 6 && line.compare(line.size() - 6, 6, "[heap]") == 0;
    } else if (in_heap && line.rfind("Rss:", 0) == 0) {
      return std::atol(line.c_str() + 4);
    }
  }
  return 0;
}

// utime + stime of the whole process (all threads, also those that have ended), seconds.
double cpu_seconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  // Fields after the name: state is 3, utime 14 and stime 15 of the whole line.
  std::vector<std::string> fields;
  while (fields.size() < 13 && rest >> field) fields.push_back(field);
  // fields[0] is the state (field 3), so fields[11] and fields[12] are fields 14 and 15; a stat
  // file cut short gives 0.
  if (fields.size() < 13) return 0;
  const double ticks = std::atof(fields[11].c_str()) + std::atof(fields[12].c_str());
  // Ticks become seconds through the clock tick rate: 250 ticks at 100 per second give 2.5 s.
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The root is called "program" whatever it runs. The kernel keeps at most 15 characters of a
// process's name, so the WebKit helpers are matched by those prefixes.
std::string process_name(pid_t pid, pid_t root) {
  if (pid == root) return "program";
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string comm;
  std::getline(in, comm);
  if (comm.rfind("WebKitWebProces", 0) == 0) return "web";
  if (comm.rfind("WebKitNetworkPr", 0) == 0) return "network";
  return comm;
}

}  // namespace

// Returns the index after "--", or 0 when "--" is absent or last, or when a flag that needs a
// value has none. Every flag but --hide takes the next argument as its value, so an unknown flag
// also uses up one argument, and a non-number reads as 0.
int read_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") return i + 1 < argc ? i + 1 : 0;
    if (arg == "--hide") {
      options.hide = true;
      continue;
    }
    if (i + 1 >= argc) return 0;
    const int value = std::atoi(argv[++i]);
    if (arg == "--settle-ms") options.settle_ms = value;
    if (arg == "--timeout-ms") options.timeout_ms = value;
    if (arg == "--colours") options.colours = static_cast<std::size_t>(value);
    if (arg == "--window-ms") options.window_ms = value;
    if (arg == "--windows") options.windows = value;
  }
  return 0;
}

pid_t start_program(char** argv) {
  pid_t child = fork();
  // The child makes its own process group before exec; a failed exec exits with 127, which
  // wait_for_paint sees as the program having ended.
  if (child == 0) {
    setpgid(0, 0);
    execvp(argv[0], argv);
    _exit(127);
  }
  return child;
}

std::size_t colours_in_window_area(Display* display, std::size_t enough) {
  Window root = DefaultRootWindow(display);
  int screen_width = DisplayWidth(display, DefaultScreen(display));
  int screen_height = DisplayHeight(display, DefaultScreen(display));
  // On a 1920x1080 screen the area starts at (730, 220).
  int x = (screen_width - kWidth) / 2;
  int y = (screen_height - kHeight) / 2;
  XImage* image = XGetImage(display, root, x, y, kWidth, kHeight, AllPlanes, ZPixmap);
  if (image == nullptr) return 0;
  std::set<unsigned long> colours;
  // Every other pixel is enough to tell content from a blank window.
  for (int row = 0; row < kHeight && colours.size() < enough; row += 2) {
    for (int column = 0; column < kWidth; column += 2)
      colours.insert(XGetPixel(image, column, row));
  }
  XDestroyImage(image);
  return colours.size();
}

double wait_for_paint(Display* display, pid_t child, Clock::time_point start, std::size_t colours,
                      int timeout_ms) {
  // Each round takes a picture before checking whether the child ended, so a program that paints
  // and then exits within one round still counts as painted. The area shows whatever is on screen
  // there, not only the program's window. A zero timeout gives -1 at once.
  while (Clock::now() - start < std::chrono::milliseconds(timeout_ms)) {
    if (colours_in_window_area(display, colours) >= colours) {
      return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    if (waitpid(child, nullptr, WNOHANG) == child) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return -1;
}

int close_windows(Display* display, const std::vector<pid_t>& pids) {
  // _NET_WM_PID is only looked up, not created: when no client has set it, the atom is None and no
  // window is asked.
  Atom wm_pid = XInternAtom(display, "_NET_WM_PID", True);
  Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  if (wm_pid == None) return 0;
  Window root = DefaultRootWindow(display);
  Window root_out, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  // Only direct children of the root are examined, each by its own _NET_WM_PID property.
  if (!XQueryTree(display, root, &root_out, &parent, &children, &count)) return 0;
  int asked = 0;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) ||
        attributes.map_state != IsViewable) {
      continue;
    }
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], wm_pid, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) != Success ||
        data == nullptr) {
      continue;
    }
    // Xlib hands back 32-bit property items as longs, hence the read as unsigned long.
    const pid_t owner = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
    if (std::find(pids.begin(), pids.end(), owner) == pids.end()) continue;
    // The ICCCM delete request is sent to the window itself with no event mask, so only its owning
    // client gets it and decides whether to close or hide.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = children[i];
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(delete_window);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, children[i], False, NoEventMask, &event);
    ++asked;
  }
  if (children != nullptr) XFree(children);
  // Flushing makes the queued requests leave before the caller goes on to settle and sample.
  XFlush(display);
  return asked;
}

std::vector<pid_t> process_tree(pid_t root) {
  auto parents = parent_of_every_process();
  std::vector<pid_t> tree{root};
  // Breadth-first over one snapshot: each pid appended is scanned for its own children in turn, so
  // grandchildren are included. The root stays first even if it has already ended.
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const auto& [pid, ppid] : parents) {
      if (ppid == tree[i]) tree.push_back(pid);
    }
  }
  return tree;
}

void end_tree(pid_t child) {
  // SIGKILL cannot be caught, so no process of the tree gets to clean up; only the root is reaped
  // here.
  for (pid_t pid : process_tree(child)) kill(pid, SIGKILL);
  waitpid(child, nullptr, 0);
}

std::vector<ProcessSample> sample_tree(pid_t root) {
  std::vector<ProcessSample> samples;
  // A process that ends during the walk still appears, with zero counters.
  for (pid_t pid : process_tree(root)) {
    const std::string dir = "/proc/" + std::to_string(pid);
    ProcessSample sample;
    sample.pid = pid;
    sample.name = process_name(pid, root);
    sample.cpu_s = cpu_seconds(pid);
    sample.rss_kib = kib_field(dir + "/status", "VmRSS");
    sample.anon_kib = kib_field(dir + "/status", "RssAnon");
    sample.pss_kib = kib_field(dir + "/smaps_rollup", "Pss");
    sample.heap_kib = heap_kib(pid);
    samples.push_back(sample);
  }
  return samples;
}

}  // namespace probe
