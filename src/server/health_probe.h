#pragma once
// The server's health: a minimal HTTP/1.0 request to /healthz on 127.0.0.1.

#include <cstdint>
#include <string_view>

namespace morvane {

// True when the answer's status line begins "HTTP/1." with status 200. Every failure,
// time-out (500 ms to connect, 2 s per write and read) or other answer gives false.
bool probe_health(uint16_t port);

// The status test on the (at most 16) bytes received.
bool healthy_answer(std::string_view received);

}  // namespace morvane
