// The bridge's requests and the commands' argument readers: any message is a request or
// refused, and every reader gives a value or the invalid-args text.

#include "app/ipc_request.h"
#include "commands/command_args.h"
#include "fuzz_input.h"

namespace {

using morvane::RecordShape;

// Both kinds of record the commands read: a text field and any JSON value.
const RecordShape kShape{
    "Change", {{"key", RecordShape::FieldKind::Text}, {"value", RecordShape::FieldKind::AnyJson}}};

void read_every_way(const morvane::CommandArgs& args, std::string_view key) {
  (void)args.text(key);
  (void)args.optional_text(key);
  (void)args.flag(key);
  (void)args.optional_flag(key);
  (void)args.optional_count(key);
  (void)args.text_map(key);
  (void)args.record_list(key, kShape);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto request = morvane::parse_ipc_request(morvane::fuzz::text(data, size));
  if (!request) return 0;
  (void)morvane::refuse_request(*request, "key", "main", "morvane://localhost/",
                                "morvane://localhost");
  (void)morvane::builtin_command(request->cmd);
  (void)morvane::is_valid_event_name(request->cmd);
  const morvane::IpcPayload payload{request->args, false};
  const morvane::CommandArgs args(request->cmd, payload);
  read_every_way(args, "absent");
  if (request->args.is_object()) {
    for (const auto& [key, value] : request->args.items()) read_every_way(args, key);
  }
  return 0;
}
