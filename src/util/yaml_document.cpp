#include "util/yaml_document.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <yaml-cpp/eventhandler.h>

namespace morvane {
namespace {

// Reads a document's events without building it and counts its nodes twice: as written, and
// as a walk from the root visits them, where an alias stands for the whole subtree of its
// anchor. Counts saturate far below overflow, however deep the aliases nest.
class NodeCount final : public YAML::EventHandler {
 public:
  uint64_t added_by_aliases() const { return walked_ - std::min(walked_, written_); }

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t anchor) override { finish(1, anchor); }
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t anchor,
                const std::string&) override {
    finish(1, anchor);
  }
  void OnAlias(const YAML::Mark&, YAML::anchor_t anchor) override {
    // An anchor whose node is still open is an alias inside itself: a cycle no walk ends.
    finish(anchor < anchored_.size() ? anchored_[anchor] : kEndless, 0);
  }
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    open_.push_back({1, anchor});
  }
  void OnSequenceEnd() override { close(); }
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    open_.push_back({1, anchor});
  }
  void OnMapEnd() override { close(); }

 private:
  static constexpr uint64_t kEndless = uint64_t{1} << 62;
  static uint64_t add(uint64_t a, uint64_t b) { return std::min(a + b, kEndless); }

  struct Open {
    uint64_t walked;
    YAML::anchor_t anchor;
  };

  void close() {
    const Open node = open_.back();
    open_.pop_back();
    finish(node.walked, node.anchor);
  }

  // A node is complete: `walked` nodes are visited from it.
  void finish(uint64_t walked, YAML::anchor_t anchor) {
    written_ = add(written_, 1);
    if (anchor != 0) {
      // The parser numbers anchors from 1 in the order they appear.
      if (anchored_.size() <= anchor) anchored_.resize(anchor + 1, kEndless);
      anchored_[anchor] = walked;
    }
    uint64_t& parent = open_.empty() ? walked_ : open_.back().walked;
    parent = add(parent, walked);
  }

  uint64_t written_ = 0;
  uint64_t walked_ = 0;
  std::vector<Open> open_;
  std::vector<uint64_t> anchored_;  // by anchor number; kEndless until the node is complete
};

}  // namespace

Result<std::optional<YAML::Node>> load_yaml_document(std::string_view text) {
  const std::string owned(text);
  try {
    std::istringstream in(owned);
    YAML::Parser parser(in);
    NodeCount count;
    if (!parser.HandleNextDocument(count)) return std::optional<YAML::Node>();
    // yaml-cpp's LoadAll asks for documents until there are none, but on some malformed
    // streams (one starting with ",") the parser reports an empty document without moving
    // on, for ever. One more step is all it takes to tell one document from several.
    NodeCount rest;
    if (parser.HandleNextDocument(rest)) return fail("not one YAML document");
    if (count.added_by_aliases() > kMaxYamlAliasNodes) return fail("YAML aliases expand too far");
    return std::optional<YAML::Node>(YAML::Load(owned));
  } catch (const YAML::Exception& error) {
    return fail(error.what());
  }
}

Result<YAML::Node> load_one_yaml_document(std::string_view text) {
  auto document = load_yaml_document(text);
  if (!document) return fail(document.error());
  if (!*document) return fail("no YAML document");
  return std::move(**document);
}

}  // namespace morvane
