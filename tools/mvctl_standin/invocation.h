#pragma once
// One call of the stand-in: its command words and options, as mvctl's command line has them.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace standin {

struct Invocation {
  std::string self;                            // argv[0]
  std::vector<std::string> args;               // argv[1..]
  std::vector<std::string> words;              // positional arguments
  std::map<std::string, std::string> options;  // --dir D, --port P, ...
  std::set<std::string> flags;                 // --yes, --dry-run, ...

  std::optional<std::string> option(const std::string& name) const;
  bool flag(const std::string& name) const { return flags.count(name) > 0; }
  std::string word(size_t i) const { return i < words.size() ? words[i] : std::string(); }
};

Invocation parse_invocation(int argc, char** argv);

}  // namespace standin
