// The tray on desktops where it comes late or never: a panel that starts after the launcher
// still gets its icon, and without any tray icon closing the main window quits, through the
// exit step, instead of hiding the window into nothing.

import assert from "node:assert/strict";
import { readdir, readFile } from "node:fs/promises";
import path from "node:path";
import { after, before, test } from "node:test";

import { Desktop, e2eLauncherBinary, healthy, loggedCalls, Session, until } from "./harness.mjs";
import { TrayHost } from "./tray_host.mjs";

let desktop;
let callLog;

before(async () => {
  desktop = await Desktop.start();
  callLog = path.join(desktop.root, "mvctl-calls.jsonl");
});

after(async () => {
  if (desktop) {
    desktop.stopInstalledServer();
    await desktop.stop();
  }
});

const mainVisible = async (session) => (await session.invoke("e2e_main_window")).ok?.visible;
const waitVisible = (session, visible) =>
  until(`main window visible=${visible}`, async () => (await mainVisible(session)) === visible);

// The processes the session's WebDriver started (the launcher) that still run.
async function launchersRunning(session) {
  const running = [];
  const tasks = `/proc/${session.driver.pid}/task`;
  for (const task of await readdir(tasks).catch(() => [])) {
    const children = await readFile(`${tasks}/${task}/children`, "utf8").catch(() => "");
    for (const pid of children.split(" ").filter(Boolean)) {
      const stat = await readFile(`/proc/${pid}/stat`, "utf8").catch(() => "");
      if (stat && !/\) Z /.test(stat)) running.push(pid);
    }
  }
  return running;
}

test("a panel that starts after the launcher shows its icon; closing then hides the window", async () => {
  const session = await Session.start(desktop, { binary: e2eLauncherBinary });
  let host;
  try {
    host = await TrayHost.start(desktop);
    await host.registered();
    await session.invoke("e2e_close_main");
    await waitVisible(session, false);
    await host.click("Open control panel");
    await waitVisible(session, true);
  } finally {
    host?.stop();
    await session.stop();
  }
});

test("without a tray icon, closing the main window ends the launcher through the exit step", async () => {
  const port = await desktop.installServer();
  await desktop.startInstalledServer(port);
  const session = await Session.start(desktop,
    { binary: e2eLauncherBinary, env: { MVCTL_STANDIN_LOG: callLog } });
  try {
    assert.notDeepEqual(await launchersRunning(session), []);
    // The launcher may end before it can answer.
    await session.invoke("e2e_close_main").catch(() => {});
    await until("the launcher to end", async () => (await launchersRunning(session)).length === 0, 60000);
    const words = (await loggedCalls(callLog)).map((argv) => argv[0]).filter((word) => word !== "version");
    assert.deepEqual(words, ["stop"]);
    assert.equal(await healthy(port), false);
  } finally {
    await session.stop();
  }
});
