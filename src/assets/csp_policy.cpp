/*
 * Splits the configured policy into directives, adds the page's script hashes to the first
 * script-src, and writes the directives back out.
 */
#include "assets/csp_policy.h"

#include <algorithm>
#include <vector>

namespace morvane {
namespace {

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

bool is_csp_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_csp_blank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_csp_blank(text[i])) ++i;
    if (i > start) out.emplace_back(text.substr(start, i - start));
  }
  return out;
}

std::vector<Directive> parse_policy(std::string_view policy) {
  std::vector<Directive> directives;
  while (!policy.empty()) {
    // A directive runs to the next ';' or to the end; its first word is the name, the rest are its
    // sources, and a part with no words is dropped.
    const std::size_t end = std::min(policy.find(';'), policy.size());
    std::vector<std::string> parts = words(policy.substr(0, end));
    if (!parts.empty()) {
      directives.push_back({parts.front(), {parts.begin() + 1, parts.end()}});
    }
    // end + 1 skips the ';'; it is clamped so that the last part, which has none, empties the
    // view.
    policy.remove_prefix(std::min(end + 1, policy.size()));
  }
  return directives;
}

}  // namespace

std::string complete_policy(std::string_view policy,
                            std::span<const std::string_view> script_hashes) {
  std::vector<Directive> directives = parse_policy(policy);
  if (!script_hashes.empty()) {
    // Names are compared exactly, so only a lowercase "script-src" receives the hashes.
    auto script_src = std::find_if(directives.begin(), directives.end(),
                                   [](const Directive& d) { return d.name == "script-src"; });
    if (script_src == directives.end()) {
      directives.push_back({"script-src", {}});
      script_src = std::prev(directives.end());
    }
    auto& sources = script_src->sources;
    if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) {
      sources.insert(sources.begin(), "'self'");
    }
    sources.insert(sources.end(), script_hashes.begin(), script_hashes.end());
  }
  // The text is always rebuilt, hashes or not: "a  x;;b y" comes out as "a x; b y".
  std::string out;
  for (const Directive& directive : directives) {
    if (!out.empty()) out += "; ";
    out += directive.name;
    for (const std::string& source : directive.sources) {
      out += ' ';
      out += source;
    }
  }
  return out;
}

}  // namespace morvane
