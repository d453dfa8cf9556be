#include "platform/process_tree.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/files.h"
#include "platform/unique_fd.h"

namespace morvane {
namespace {

struct ProcStat {
  int ppid = 0;
  int pgid = 0;
};

std::optional<ProcStat> read_stat(int pid) {
  auto text = read_file("/proc/" + std::to_string(pid) + "/stat");
  if (!text) return std::nullopt;
  // "pid (comm) state ppid pgrp ...": comm may hold blanks and parentheses.
  size_t close = text->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  const char* p = text->data() + close + 1;
  const char* end = text->data() + text->size();
  auto skip_field = [&] {
    while (p < end && *p == ' ') ++p;
    while (p < end && *p != ' ') ++p;
  };
  auto number = [&](int& out) {
    while (p < end && *p == ' ') ++p;
    auto [next, ec] = std::from_chars(p, end, out);
    p = next;
    return ec == std::errc();
  };
  skip_field();  // state
  ProcStat stat;
  if (!number(stat.ppid) || !number(stat.pgid)) return std::nullopt;
  return stat;
}

bool pidfd_signal(int fd, int signal) {
  return ::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0) == 0;
}

bool pidfd_alive(int fd) { return pidfd_signal(fd, 0); }

std::map<int, ProcStat> scan_proc() {
  std::map<int, ProcStat> all;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    int pid = 0;
    auto [end, err] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (err != std::errc() || end != name.data() + name.size()) continue;
    if (auto stat = read_stat(pid)) all.emplace(pid, *stat);
  }
  return all;
}

}  // namespace

size_t kill_process_tree(const ChildProcess& root) {
  const int group = root.pid();
  // The unreaped child keeps its group's id reserved, so the group signal hits only the tree.
  root.signal_group(SIGSTOP);
  root.send_signal(SIGSTOP);

  // Verified members besides the root, each held by a pidfd.
  std::map<int, UniqueFd> members;
  auto member_alive = [&](int pid) {
    if (pid == group) return true;  // the root's pid stays ours until it is reaped
    auto it = members.find(pid);
    return it != members.end() && pidfd_alive(it->second.get());
  };
  auto belongs = [&](const ProcStat& stat) {
    return stat.pgid == group || stat.ppid == group || members.count(stat.ppid) > 0;
  };

  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, stat] : scan_proc()) {
      if (pid == group || members.count(pid) || !belongs(stat)) continue;
      UniqueFd fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
      if (!fd) continue;
      // The pid may have changed hands between the scan and the open: read it again, then make
      // sure the opened process is still alive (so the reading was about it) and that the
      // parent it names is still our member.
      auto again = read_stat(pid);
      if (!again || !belongs(*again) || !pidfd_alive(fd.get())) continue;
      if (again->pgid != group && !member_alive(again->ppid)) continue;
      pidfd_signal(fd.get(), SIGSTOP);
      members.emplace(pid, std::move(fd));
      grew = true;
    }
  }

  root.signal_group(SIGKILL);
  root.send_signal(SIGKILL);
  for (const auto& [pid, fd] : members) pidfd_signal(fd.get(), SIGKILL);
  return members.size();
}

}  // namespace morvane
