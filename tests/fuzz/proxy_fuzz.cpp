// The proxy texts: the registry query's output, the server list, the bypass list, and the
// desktop's host and port made into a server-list entry.

#include "fuzz_input.h"
#include "mvctl/system_proxy.h"
#include "platform/gnome_proxy_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = morvane::fuzz::text(data, size);
  // The whole input as the query's output.
  (void)morvane::system_proxy_from_values(morvane::parse_reg_query_output(text));
  // The whole input as a switched-on server list and as a bypass list.
  (void)morvane::system_proxy_from_values({"1", std::string(text), std::string(text)});
  for (const auto& entry : morvane::proxy_override_entries(text)) {
    morvane::fuzz::require(!entry.empty() && entry != "<local>", "no empty or <local> entry");
  }
  // The first two bytes as the port, the rest as the host.
  if (size >= 2) {
    const int port = data[0] | (data[1] << 8);
    const std::string address = morvane::gnome_proxy_address(text.substr(2), port);
    (void)morvane::system_proxy_from_values({"1", "http=" + address + ";https=" + address, ""});
  }
  return 0;
}
