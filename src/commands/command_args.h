#pragma once
// Reading a command's arguments from its IPC payload. Every failure comes back as the
// whole reply text: "invalid args `{key}` for command `{command}`: {inner}".

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.h"
#include "util/result.h"

namespace morvane {

// The shape of one record of a record-list argument: its name (for error texts) and its
// fields in field order. A record arrives as an object by member name (other members
// skipped) or as an array with exactly one element per field.
struct RecordShape {
  enum class FieldKind { Text, AnyJson };
  struct Field {
    std::string_view name;
    FieldKind kind;
  };
  std::string_view name;
  std::vector<Field> fields;
};

// One record's field values, in field order (texts as JSON strings).
using RecordFields = std::vector<nlohmann::json>;

class CommandArgs {
 public:
  // Keeps references: the payload must outlive the reader.
  CommandArgs(std::string_view command, const IpcPayload& payload);

  // Required kinds fail on a missing key and on null; optional ones give nothing for both.
  Result<std::string> text(std::string_view key) const;
  Result<std::optional<std::string>> optional_text(std::string_view key) const;
  Result<bool> flag(std::string_view key) const;
  Result<std::optional<bool>> optional_flag(std::string_view key) const;
  // A non-negative whole number that fits 64 bits.
  Result<std::optional<std::uint64_t>> optional_count(std::string_view key) const;
  // An object whose member values are all strings.
  Result<std::map<std::string, std::string>> text_map(std::string_view key) const;
  Result<std::vector<RecordFields>> record_list(std::string_view key,
                                                const RecordShape& shape) const;

 private:
  // The member, nothing when it is missing; fails for a byte payload.
  Result<const nlohmann::json*> member(std::string_view key) const;
  Result<const nlohmann::json*> required_member(std::string_view key) const;
  template <class T, class Read>
  Result<T> required(std::string_view key, Read read) const;
  template <class T, class Read>
  Result<std::optional<T>> optional(std::string_view key, Read read) const;
  std::string error(std::string_view key, std::string_view inner) const;

  std::string_view command_;
  const IpcPayload& payload_;
};

// "invalid args `{key}` for command `{command}`: {inner}".
std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view inner);

}  // namespace morvane
