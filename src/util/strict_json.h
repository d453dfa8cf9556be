#pragma once
// Strict JSON reading for mvctl's envelope, the page's IPC requests and the launcher's own
// files: exactly one value with only blanks, tabs, line feeds and carriage returns around
// it, no byte-order mark, valid UTF-8 in strings, numbers within double range, nesting at
// most 128 levels. A member given twice keeps its last value; whether that is allowed is
// up to the record that holds it, so the reader notes where it happened.

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace morvane {

using nlohmann::json;

constexpr int kMaxJsonDepth = 128;

// The member names given more than once in each object of a document, by the JSON pointer
// of the object. Pointers rather than addresses, so that the notes hold for a copy too.
class RepeatedMembers {
 public:
  void add(const json::json_pointer& object, std::string name);
  // The repeated names of the object at `object`; empty when there are none.
  const std::set<std::string>& at(const json::json_pointer& object) const;
  // The notes for the part of the document under `object`, as pointers relative to it.
  RepeatedMembers below(const json::json_pointer& object) const;
  bool empty() const { return names_.empty(); }

 private:
  std::map<std::string, std::set<std::string>> names_;
};

struct JsonDocument {
  json value;
  RepeatedMembers repeated;
};

// The document, or a short description of why the text is not acceptable. Never throws.
Result<JsonDocument> parse_strict_json(std::string_view text);

// A record as a map from member name to value: an object by member name (other members
// skipped, whatever their value), or an array in field order with exactly one element per
// field. `repeated` are the object's repeated names: any member of the record's own given
// twice makes it invalid, while repeats deeper inside a member's value are that value's. Missing
// members are simply absent from the map; required ones are the caller's to check.
Result<std::map<std::string, const json*>> record_members(
    const json& value, std::initializer_list<std::string_view> fields,
    const std::set<std::string>& repeated);

}  // namespace morvane
