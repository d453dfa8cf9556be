/*
 * Reads mvctl's JSON envelope and turns it into a result. read_envelope parses the output
 * strictly, gets the top-level members through record_members (object keys, or positions of an
 * array), then checks ok and error.message. parse_envelope maps the envelope to its data or to a
 * failure text. A failure that names a step stores that step in the process-wide slot, which
 * take_failed_step empties.
 */
#include "mvctl/envelope.h"

#include <fmt/format.h>

#include "util/strict_json.h"

namespace morvane {

Result<Envelope> read_envelope(std::string_view stdout_bytes) {
  auto document = parse_strict_json(stdout_bytes);
  if (!document) return fail(document.error());
  const json::json_pointer root;
  json& value = document->value;
  // record_members receives the root's entry of the parser's repeated-member record, so it can
  // reject a member that appears twice.
  auto members = record_members(value, {"ok", "data", "error"}, document->repeated.at(root));
  if (!members) return fail(members.error());

  Envelope envelope;
  auto ok = members->find("ok");
  if (ok == members->end()) return fail("missing field `ok`");
  if (!ok->second->is_boolean()) return fail("`ok` is not a boolean");
  envelope.ok = ok->second->get<bool>();

  // A null error counts as absent. So {"ok":false,"error":null} carries no message, and
  // parse_envelope falls back to "mvctl reported a failure".
  if (auto error = members->find("error"); error != members->end() && !error->second->is_null()) {
    // The error's pointer follows the root's shape: /2 in the array form, /error in the object
    // form. This finds its entry in the repeated-member record.
    const auto error_at = value.is_array() ? root / 2 : root / "error";
    auto error_members =
        record_members(*error->second, {"message"}, document->repeated.at(error_at));
    if (!error_members) return fail(error_members.error());
    auto message = error_members->find("message");
    if (message == error_members->end()) return fail("missing field `message`");
    if (!message->second->is_string()) return fail("`message` is not a string");
    envelope.error = EnvelopeError{message->second->get<std::string>()};
  }
  // Last, as it takes the value out of the document.
  if (members->count("data") != 0) {
    envelope.data = std::move(value.is_array() ? value[1] : value["data"]);
  }
  return envelope;
}

Result<nlohmann::json> parse_envelope(std::string_view stdout_bytes, std::optional<int> exit_code,
                                      const std::vector<std::string>& stderr_tail) {
  auto envelope = read_envelope(stdout_bytes);
  if (!envelope) {
    // Unreadable output from a run that exited 0 counts as success with null data. Otherwise, for
    // example, exit code 2 with tail ["a","b"] gives "mvctl exited with code 2: a\nb", and an
    // unknown exit code shows as "?".
    if (exit_code == 0) return nlohmann::json();
    return fail(fmt::format("mvctl exited with code {}: {}",
                            exit_code ? std::to_string(*exit_code) : std::string("?"),
                            fmt::join(stderr_tail, "\n")));
  }
  if (envelope->ok) return std::move(envelope->data);

  if (envelope->data.is_object()) {
    auto step = envelope->data.find("step");
    if (step != envelope->data.end() && step->is_string()) {
      // A later failed step overwrites any step not yet taken.
      failed_step_slot().set(step->get<std::string>());
    }
  }
  if (envelope->error) return fail(envelope->error->message);
  return fail("mvctl reported a failure");
}

Locked<std::optional<std::string>>& failed_step_slot() {
  // A function-local static, created empty on first use; C++ makes that initialization
  // thread-safe.
  static Locked<std::optional<std::string>> slot;
  return slot;
}

std::optional<std::string> take_failed_step() { return failed_step_slot().take(); }

}  // namespace morvane
