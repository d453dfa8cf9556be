#pragma once
// Scripted calls for tests. MVCTL_STANDIN_SCENARIO names a JSON file:
//
//   {"log": "/path/calls.jsonl", "log_env": ["MY_VAR"],
//    "calls": [{"match": ["start"],
//               "steps": [{"stderr": "line\n", "delay_ms": 10}, {"stdout": "{...}"},
//                         {"stdout_hex": "ff"}, {"stderr_hex": "ff"}, {"stdout_fill": 100000},
//                         {"sleep_ms": 500},
//                         {"child": {"keep_pipes": true, "leave_group": false,
//                                    "sleep_ms": 5000, "pid_file": "/path/pid"}}],
//               "exit": 3, "signal": 9}]}
//
// The first call whose "match" is a prefix of the arguments is played: its steps in order,
// then the exit code (or death by the signal). Calls that match none are acted out.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "invocation.h"

namespace standin {

struct Scenario {
  std::string log_path;
  std::vector<std::string> log_env;
  nlohmann::json calls = nlohmann::json::array();
};

// The scenario named by the environment, or an empty one (the log path then comes from
// MVCTL_STANDIN_LOG). A scenario that cannot be read ends the stand-in with a message.
Scenario load_scenario();

// The scripted call for these arguments, if any.
std::optional<nlohmann::json> find_call(const Scenario& scenario, const Invocation& call);

// Plays a scripted call and returns the exit code.
int play_call(const nlohmann::json& script);

// The mode of a scripted child process: sleeps, keeping or not the pipes it inherited.
int run_child_mode(const Invocation& call);

}  // namespace standin
