/*
 * Reads typed arguments from an IPC payload through two helpers: required fails on a missing key,
 * and on null through each reader's type check, while optional turns both into an empty optional.
 * Every lookup goes through member, which rejects byte payloads and treats a non-object payload as
 * having no members. A per-type read function then checks the value, and its bare mismatch text is
 * wrapped once with the key and command. Record lists accept each record as an object by name or
 * as an array by position, and an object record fails when the request text repeated one of its
 * members.
 */
#include "commands/command_args.h"

#include <set>

#include <fmt/format.h>

#include "commands/json_mismatch.h"
#include "util/text.h"

namespace morvane {
namespace {

using nlohmann::json;

// The read_* helpers return only the mismatch text; the caller adds the key and command prefix.
Result<std::string> read_text(const json& value) {
  if (!value.is_string()) return fail(invalid_type(value, "a string"));
  return value.get<std::string>();
}

Result<bool> read_flag(const json& value) {
  if (!value.is_boolean()) return fail(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

Result<std::uint64_t> read_count(const json& value) {
  // The unsigned check comes first because is_number_integer is also true for unsigned values. A
  // signed number is taken only when non-negative, so -1 gives invalid value while 1.5 or "1" give
  // invalid type.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < 0) return fail(invalid_value(value, "u64"));
    return static_cast<std::uint64_t>(number);
  }
  return fail(invalid_type(value, "u64"));
}

// AnyJson fields pass through unchanged. Text fields must be strings and are stored back as JSON
// strings, so every field shares one type.
Result<json> read_field(const json& value, RecordShape::FieldKind kind) {
  if (kind == RecordShape::FieldKind::AnyJson) return value;
  auto text = read_text(value);
  if (!text) return fail(text.error());
  return json(std::move(*text));
}

// `repeated` holds the member names that the request text gave twice inside this one record's
// object.
Result<RecordFields> read_record(const json& value, const RecordShape& shape,
                                 const std::set<std::string>& repeated) {
  RecordFields fields;
  if (value.is_object()) {
    // A repeated member fails the object form before any field is read, and the first name in set
    // order is the one reported.
    if (!repeated.empty())
      return fail(fmt::format("duplicate field `{}`", excerpt(*repeated.begin())));
    // Fields are looked up in shape order, so the earliest missing field is the one reported;
    // extra members are ignored.
    for (const auto& field : shape.fields) {
      const auto it = value.find(field.name);
      if (it == value.end()) return fail(fmt::format("missing field `{}`", field.name));
      auto read = read_field(*it, field.kind);
      if (!read) return fail(read.error());
      fields.push_back(std::move(*read));
    }
    return fields;
  }
  if (value.is_array()) {
    // The array form needs exactly one element per field. For example, 3 elements against a
    // 2-field shape fails with "invalid length 3, expected struct … with 2 elements".
    if (value.size() != shape.fields.size()) {
      return fail(fmt::format("invalid length {}, expected struct {} with {} elements",
                              value.size(), shape.name, shape.fields.size()));
    }
    for (std::size_t i = 0; i < shape.fields.size(); ++i) {
      auto read = read_field(value[i], shape.fields[i].kind);
      if (!read) return fail(read.error());
      fields.push_back(std::move(*read));
    }
    return fields;
  }
  // Anything else, null included, is a type mismatch that names the struct.
  return fail(invalid_type(value, fmt::format("struct {}", shape.name)));
}

}  // namespace

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view inner) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, inner);
}

CommandArgs::CommandArgs(std::string_view command, const IpcPayload& payload)
    : command_(command), payload_(payload) {}

std::string CommandArgs::error(std::string_view key, std::string_view inner) const {
  return invalid_args_text(key, command_, inner);
}

Result<const json*> CommandArgs::member(std::string_view key) const {
  // A bytes payload fails every key, optional ones included, so optional never yields an empty
  // value for it.
  if (payload_.is_bytes) {
    return fail(error(key, fmt::format("command {} expected a value for key {} but the IPC call "
                                       "used a bytes payload",
                                       command_, key)));
  }
  // A payload that is not an object has no members.
  if (!payload_.value.is_object()) return nullptr;
  const auto it = payload_.value.find(key);
  // The pointer refers into the payload and stays valid only while the payload lives.
  return it == payload_.value.end() ? nullptr : &*it;
}

Result<const json*> CommandArgs::required_member(std::string_view key) const {
  auto found = member(key);
  // Only a key that is absent fails here; a byte-payload failure passes through unchanged.
  if (found && *found == nullptr) {
    return fail(error(key, fmt::format("command {} missing required key {}", command_, key)));
  }
  return found;
}

template <class T, class Read>
Result<T> CommandArgs::required(std::string_view key, Read read) const {
  auto found = required_member(key);
  if (!found) return fail(found.error());
  Result<T> value = read(**found);
  // The reader's bare text gets its single key-and-command prefix here.
  if (!value) return fail(error(key, value.error()));
  return value;
}

template <class T, class Read>
Result<std::optional<T>> CommandArgs::optional(std::string_view key, Read read) const {
  auto found = member(key);
  if (!found) return fail(found.error());
  // An absent key and an explicit null both give an empty optional; any other value must pass the
  // reader.
  if (*found == nullptr || (*found)->is_null()) return std::optional<T>();
  Result<T> value = read(**found);
  if (!value) return fail(error(key, value.error()));
  return std::optional<T>(std::move(*value));
}

Result<std::string> CommandArgs::text(std::string_view key) const {
  return required<std::string>(key, read_text);
}

Result<std::optional<std::string>> CommandArgs::optional_text(std::string_view key) const {
  return optional<std::string>(key, read_text);
}

Result<bool> CommandArgs::flag(std::string_view key) const {
  return required<bool>(key, read_flag);
}

Result<std::optional<bool>> CommandArgs::optional_flag(std::string_view key) const {
  return optional<bool>(key, read_flag);
}

Result<std::optional<std::uint64_t>> CommandArgs::optional_count(std::string_view key) const {
  return optional<std::uint64_t>(key, read_count);
}

Result<std::map<std::string, std::string>> CommandArgs::text_map(std::string_view key) const {
  return required<std::map<std::string, std::string>>(
      key, [](const json& value) -> Result<std::map<std::string, std::string>> {
        // Every member value must be a string, and the first non-string fails the whole map.
        if (!value.is_object()) return fail(invalid_type(value, "a map"));
        std::map<std::string, std::string> texts;
        for (const auto& [name, member] : value.items()) {
          auto text = read_text(member);
          if (!text) return fail(text.error());
          texts.emplace(name, std::move(*text));
        }
        return texts;
      });
}

Result<std::vector<RecordFields>> CommandArgs::record_list(std::string_view key,
                                                           const RecordShape& shape) const {
  // The pointer /key/i names element i of this argument, so the set found under it in
  // payload_.repeated belongs to that record alone.
  const auto list_at = json::json_pointer() / std::string(key);
  return required<std::vector<RecordFields>>(
      key, [&](const json& value) -> Result<std::vector<RecordFields>> {
        // The list itself must be an array. Records are read in order, and the first bad one stops
        // the read.
        if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
        std::vector<RecordFields> records;
        for (std::size_t i = 0; i < value.size(); ++i) {
          auto record = read_record(value[i], shape, payload_.repeated.at(list_at / i));
          if (!record) return fail(record.error());
          records.push_back(std::move(*record));
        }
        return records;
      });
}

}  // namespace morvane
