// A stand-in for mvctl, the maker's control tool, for tests and local runs: it speaks the
// same protocol (argument vectors, a JSON envelope on standard output with "--output json",
// progress lines on standard error, exit codes) and installs no real server. A scenario
// file scripts calls for tests (scenario.h); other calls are acted out (acted_commands.h).

#include <cstdio>
#include <exception>

#include "acted_commands.h"
#include "call_log.h"
#include "invocation.h"
#include "output.h"
#include "scenario.h"
#include "server_process.h"

int main(int argc, char** argv) {
  using namespace standin;
  const Invocation call = parse_invocation(argc, argv);
  // Hidden modes: the local server and the scripted children.
  if (call.word(0) == "__serve") return run_server_mode(call);
  if (call.word(0) == "__child") return run_child_mode(call);

  const Scenario scenario = load_scenario();
  log_call(scenario.log_path, call, scenario.log_env);
  if (auto script = find_call(scenario, call)) return play_call(*script);
  try {
    return act_out(call);
  } catch (const std::exception& error) {
    return refuse(error.what(), 1);
  }
}
