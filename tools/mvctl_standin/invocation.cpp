#include "invocation.h"

namespace standin {
namespace {

// Options that take a value; every other "--name" is a flag.
const std::set<std::string> kValued = {"--dir",
                                       "--port",
                                       "--plugin-debug-port",
                                       "--output",
                                       "--from",
                                       "--to",
                                       "--name",
                                       "--driver",
                                       "--sleep-ms",
                                       "--pid-file",
                                       "--healthz-after-ms"};

}  // namespace

std::optional<std::string> Invocation::option(const std::string& name) const {
  auto it = options.find(name);
  if (it == options.end()) return std::nullopt;
  return it->second;
}

Invocation parse_invocation(int argc, char** argv) {
  Invocation call;
  call.self = argc > 0 ? argv[0] : "mvctl";
  for (int i = 1; i < argc; ++i) call.args.emplace_back(argv[i]);
  for (size_t i = 0; i < call.args.size(); ++i) {
    const std::string& arg = call.args[i];
    // "sysconfig set KEY VALUE": the key and the value are taken by position, so that a
    // value that looks like an option ("--x", "-5") is still the value.
    const bool setting_value = call.words.size() >= 2 && call.words.size() < 4 &&
                               call.words[0] == "sysconfig" && call.words[1] == "set";
    if (setting_value || arg.rfind("--", 0) != 0) {
      call.words.push_back(arg);
    } else if (kValued.count(arg) && i + 1 < call.args.size()) {
      call.options[arg] = call.args[++i];
    } else {
      call.flags.insert(arg);
    }
  }
  return call;
}

}  // namespace standin
