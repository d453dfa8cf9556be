/*
 * Parses JSON strictly into a JsonDocument and records, for each object, the member names that
 * occurred more than once, which the value alone no longer shows because a repeated member keeps
 * only its last value. parse_strict_json drives a DocumentBuilder as the SAX handler. Each value
 * event is placed into the innermost open container, and each container event pushes or pops an
 * Open frame. Closing an object files its repeated names under that object's JSON pointer in
 * RepeatedMembers, and record_members later refuses them.
 */
#include "util/strict_json.h"

#include <exception>
#include <vector>

#include "util/text.h"

namespace morvane {
namespace {

// Builds the document from the parser's events, refusing nesting beyond the limit as soon
// as it opens (so a deep text never becomes a deep value) and noting repeated members.
class DocumentBuilder {
 public:
  explicit DocumentBuilder(JsonDocument& document) : document_(document) {}

  const std::string& problem() const { return problem_; }

  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(json::number_integer_t value) { return put(value); }
  bool number_unsigned(json::number_unsigned_t value) { return put(value); }
  bool number_float(json::number_float_t value, const std::string&) { return put(value); }
  bool string(std::string& value) { return put(std::move(value)); }
  bool binary(json::binary_t&) { return refuse("binary value"); }

  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  // Key events only arrive inside an object, so open_ is non-empty here; key_ holds the name until
  // the member's value is placed.
  bool key(std::string& name) {
    Open& object = open_.back();
    if (!object.names.insert(name).second) object.repeated.insert(name);
    key_ = std::move(name);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const json::exception& error) {
    return refuse(error.what());
  }

 private:
  struct Open {
    json* value;
    std::string step;  // the key or index that reached it; empty for the root
    std::set<std::string> names;
    std::set<std::string> repeated;
  };

  // Keeps only the first problem, so the reported reason is the one that stopped parsing.
  bool refuse(std::string problem) {
    if (problem_.empty()) problem_ = std::move(problem);
    return false;
  }

  // Places a value in the open container (the last of a repeated member wins) or as the
  // root, and returns where it went.
  json* place(json value, std::string* step) {
    if (open_.empty()) {
      document_.value = std::move(value);
      return &document_.value;
    }
    json& container = *open_.back().value;
    if (container.is_array()) {
      // The step is the index the element is about to take: an array already holding two elements
      // gives "2".
      if (step) *step = std::to_string(container.size());
      container.push_back(std::move(value));
      return &container.back();
    }
    if (step) *step = key_;
    // For a repeated key the assignment overwrites, so {"a":1,"a":2} ends with a = 2.
    json& member = container[key_];
    member = std::move(value);
    return &member;
  }

  bool put(json value) {
    place(std::move(value), nullptr);
    return true;
  }

  bool open(json container) {
    // Checked before placing, so a too-deep container is never attached and parsing stops at its
    // opening bracket.
    if (open_.size() >= kMaxJsonDepth) return refuse("nesting too deep");
    std::string step;
    // The pointer stays valid while the frame is open, because nothing more is appended to the
    // parent until this container closes.
    json* placed = place(std::move(container), &step);
    open_.push_back(Open{placed, std::move(step), {}, {}});
    return true;
  }

  bool close() {
    Open& closing = open_.back();
    if (!closing.repeated.empty()) {
      json::json_pointer where;
      // Every open frame's step except the root's builds the pointer, the closing object included:
      // in {"a":{"b":1,"b":2}} the inner object files "b" under /a.
      for (std::size_t i = 1; i < open_.size(); ++i) where.push_back(open_[i].step);
      for (auto& name : closing.repeated) document_.repeated.add(where, name);
    }
    open_.pop_back();
    return true;
  }

  JsonDocument& document_;
  std::vector<Open> open_;
  std::string key_;
  std::string problem_;
};

}  // namespace

void RepeatedMembers::add(const json::json_pointer& object, std::string name) {
  names_[object.to_string()].insert(std::move(name));
}

const std::set<std::string>& RepeatedMembers::at(const json::json_pointer& object) const {
  // Objects with no repeated members have no entry, so a shared empty set is returned by reference
  // for them.
  static const std::set<std::string> kNone;
  auto it = names_.find(object.to_string());
  return it == names_.end() ? kNone : it->second;
}

RepeatedMembers RepeatedMembers::below(const json::json_pointer& object) const {
  const std::string prefix = object.to_string();
  RepeatedMembers part;
  for (const auto& [where, names] : names_) {
    if (where.compare(0, prefix.size(), prefix) != 0) continue;
    // The entry must equal the prefix or continue with "/": below("/a") keeps "/a/b" as "/b" and
    // "/a" as "", but not "/ab".
    if (where.size() > prefix.size() && where[prefix.size()] != '/') continue;
    part.names_.emplace(where.substr(prefix.size()), names);
  }
  return part;
}

Result<JsonDocument> parse_strict_json(std::string_view text) {
  // nlohmann skips a byte-order mark silently; the launcher's readers refuse one.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return fail("byte-order mark before the value");
  JsonDocument document;
  DocumentBuilder builder(document);
  try {
    if (!json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json,
                         /*strict=*/true, /*ignore_comments=*/false)) {
      return fail(builder.problem().empty() ? "unreadable JSON" : builder.problem());
    }
  } catch (const std::exception& error) {
    // The parser reports through the builder; this is for what the library adds later.
    return fail(error.what());
  }
  return document;
}

Result<std::map<std::string, const json*>> record_members(
    const json& value, std::initializer_list<std::string_view> fields,
    const std::set<std::string>& repeated) {
  std::map<std::string, const json*> members;
  if (value.is_object()) {
    // Any repeated name at this level fails, even one outside fields; the set's first name in
    // sorted order is reported.
    if (!repeated.empty()) return fail("duplicate field `" + excerpt(*repeated.begin()) + "`");
    for (std::string_view field : fields) {
      const std::string name(field);
      if (auto it = value.find(name); it != value.end()) members.emplace(name, &*it);
    }
    return members;
  }
  if (value.is_array()) {
    // The positional form needs exactly one element per field: fields {"x","y"} against [1] fail
    // with "invalid length 1, expected 2 elements".
    if (value.size() != fields.size()) {
      return fail("invalid length " + std::to_string(value.size()) + ", expected " +
                  std::to_string(fields.size()) + " elements");
    }
    size_t index = 0;
    for (std::string_view field : fields) members.emplace(std::string(field), &value[index++]);
    return members;
  }
  return fail("invalid type: " + std::string(value.type_name()) + ", expected a record");
}

}  // namespace morvane
