#pragma once
// Replaces the dashboard page's own account sign-in with the launcher's: runs a fresh
// sign-in and loads its launcher URL into the dashboard window.

#include <string>

#include "app/app.h"
#include "session/sign_in.h"

namespace morvane {

inline constexpr const char* kLauncherSignInPath = "/auth/launcher";

// A task body: blocks for the whole sign-in. Then, when the "dashboard" window still
// exists, navigates it to the URL when its path is "/auth/launcher", and brings it
// forward whenever the URL parses. Reports nothing.
void resume_sign_in(App& app, const std::string& endpoint, const PollPacing& pacing = {});

}  // namespace morvane
