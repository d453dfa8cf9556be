// The desktop's ways of ending a program from outside (logout, Ctrl+C, a service manager's
// stop, `kill`) end the launcher as its own quit does: through the exit step, which stops
// the installed server with mvctl (the stand-in beside the launcher).

import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, test } from "node:test";

import { Desktop, healthy, launcherBinary, loggedCalls, until, within } from "./harness.mjs";
import { TrayHost } from "./tray_host.mjs";

let desktop;
let host;
let callLog;
let port;

before(async () => {
  desktop = await Desktop.start();
  host = await TrayHost.start(desktop);
  callLog = path.join(desktop.root, "mvctl-calls.jsonl");
  port = await desktop.installServer();
});

after(async () => {
  host?.stop();
  if (desktop) {
    desktop.stopInstalledServer();
    await desktop.stop();
  }
});

// The launcher with the installed server running, once its tray icon is on the panel (its
// event loop turns); `env` is added to the desktop's.
async function launchWithRunningServer(env = {}) {
  await desktop.startInstalledServer(port);
  const launcher = desktop.startDirect(launcherBinary, { MVCTL_STANDIN_LOG: callLog, ...env });
  await host.registered();
  return launcher;
}

// The mvctl commands called since `before` calls were logged, start-up's version aside.
async function callsSince(before) {
  return (await loggedCalls(callLog)).slice(before).map((argv) => argv[0]).filter((word) => word !== "version");
}

for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) {
  test(`${signal} ends the launcher through its exit step`, async () => {
    const before = (await loggedCalls(callLog)).length;
    const launcher = await launchWithRunningServer();
    launcher.child.kill(signal);
    const ended = await within(launcher.exited, 60000, "the launcher to end");
    assert.deepEqual([ended.code, ended.signal], [0, null], ended.stderr);
    assert.deepEqual(await callsSince(before), ["stop"]);
    assert.equal(await healthy(port), false);
  });
}

test("a second signal while the exit step runs starts nothing again", async () => {
  const before = (await loggedCalls(callLog)).length;
  // A stop that takes a while (and, scripted, leaves the server running).
  const scenario = path.join(desktop.root, "slow-stop.json");
  await writeFile(scenario, JSON.stringify({
    log: callLog,
    calls: [{ match: ["stop"], steps: [{ sleep_ms: 1500 }, { stdout: JSON.stringify({ ok: true, data: null }) }] }],
  }));
  const launcher = await launchWithRunningServer({ MVCTL_STANDIN_SCENARIO: scenario });
  launcher.child.kill("SIGTERM");
  await until("the exit step's mvctl stop", async () => (await callsSince(before)).includes("stop"));
  launcher.child.kill("SIGTERM");
  launcher.child.kill("SIGINT");
  const ended = await within(launcher.exited, 60000, "the launcher to end");
  assert.deepEqual([ended.code, ended.signal], [0, null], ended.stderr);
  assert.deepEqual(await callsSince(before), ["stop"]);
  desktop.stopInstalledServer();
});
