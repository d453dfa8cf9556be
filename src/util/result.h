#pragma once
// A value or an English error text: every operation that can fail returns one.

#include <string>

#include <tl/expected.hpp>

namespace morvane {

template <class T>
using Result = tl::expected<T, std::string>;

// Shorthand for the error side: `return fail("busy: {}", op);` reads like the message table.
inline tl::unexpected<std::string> fail(std::string text) {
  return tl::unexpected<std::string>(std::move(text));
}

}  // namespace morvane
