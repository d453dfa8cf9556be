#pragma once
// Completing the configured content security policy for one served page.

#include <span>
#include <string>
#include <string_view>

namespace morvane {

// The policy with the page's script hashes added to script-src: the directive is created
// when missing and gets 'self' first unless it holds it already. With no hashes the policy
// is returned as configured. Styles get nothing: a hash in style-src would switch off the
// 'unsafe-inline' that the page's style attributes need.
std::string complete_policy(std::string_view policy,
                            std::span<const std::string_view> script_hashes);

}  // namespace morvane
