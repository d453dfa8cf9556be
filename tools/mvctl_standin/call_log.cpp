/*
 * Builds one JSON line per call and appends it to the named log file. The line holds argv as text
 * and as hex, a fixed list of environment variables plus any the caller names, the kind of
 * standard input, and process-group facts. stdin_kind and hex only feed log_call, and nothing is
 * kept between calls.
 */
#include "call_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace standin {
namespace {

const char* const kPassedNames[] = {"MVCTL_SYSTEM_PROXY", "HTTP_PROXY", "http_proxy", "HTTPS_PROXY",
                                    "https_proxy",        "ALL_PROXY",  "all_proxy",  "NO_PROXY",
                                    "no_proxy",           "MVCTL_LANG"};

std::string stdin_kind() {
  struct stat info {};
  if (fstat(0, &info) != 0) return "closed";
  if (S_ISFIFO(info.st_mode)) return "pipe";
  // A character device that is not a terminal is reported as "null", as when input comes from the
  // null device.
  if (S_ISCHR(info.st_mode)) return isatty(0) ? "tty" : "null";
  if (S_ISREG(info.st_mode)) return "file";
  return "other";
}

// Writes two lowercase hex digits per byte, so a two-byte UTF-8 "é" becomes "c3a9". The exact
// bytes stay visible even where the JSON dump replaces invalid UTF-8.
std::string hex(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) out += fmt::format("{:02x}", c);
  return out;
}

}  // namespace

void log_call(const std::string& log_path, const Invocation& call,
              const std::vector<std::string>& extra_env) {
  if (log_path.empty()) return;
  nlohmann::json entry;
  entry["argv"] = call.args;
  entry["argv_hex"] = nlohmann::json::array();
  for (const auto& arg : call.args) entry["argv_hex"].push_back(hex(arg));
  nlohmann::json env = nlohmann::json::object();
  auto record = [&](const std::string& name) {
    // Unset variables are left out of "env" rather than recorded as empty.
    if (const char* value = std::getenv(name.c_str())) env[name] = value;
  };
  for (const char* name : kPassedNames) record(name);
  for (const auto& name : extra_env) record(name);
  entry["env"] = env;
  entry["stdin"] = stdin_kind();
  entry["pid"] = getpid();
  entry["pgid"] = getpgrp();
  entry["own_group"] = getpgrp() == getpid();
  const std::string line =
      entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // One append per line keeps concurrent calls' lines whole.
  int fd = open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  // If the log cannot be opened, the call goes on silently and unlogged.
  if (fd < 0) return;
  (void)!write(fd, line.data(), line.size());
  close(fd);
}

}  // namespace standin
