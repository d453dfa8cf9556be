// The server's whole life through the real launcher and its page bridge: install, stop,
// start, restart, upgrade, then quit as the tray does it. mvctl is the acted-out stand-in
// beside the launcher, whose local server answers the health probe only a second after
// mvctl's start returned, as a real server takes its time to come up.

import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import {
  accepts, appVersion, Desktop, e2eLauncherBinary, holdFixedPorts, releaseFixedPorts, Session, until,
} from "./harness.mjs";

const standinEnv = {
  MVCTL_STANDIN_STEP_MS: "5", MVCTL_STANDIN_SLOW_START_MS: "1000", GSETTINGS_BACKEND: "memory",
};

let desktop;
let session;
let portsLock;

const listening = (port) => accepts("127.0.0.1", port);

before(async () => {
  portsLock = await holdFixedPorts();
  desktop = await Desktop.start();
  session = await Session.start(desktop, { binary: e2eLauncherBinary, env: standinEnv });
});

after(async () => {
  await session?.stop();
  // Whatever happened, the stand-in's server must not outlive the test.
  if (desktop) {
    desktop.stopInstalledServer();
    await desktop.stop();
  }
  releaseFixedPorts(portsLock);
});

// Collects the payloads of these events in window.__events[name].
async function listen(...names) {
  for (const name of names) {
    const result = await session.executeAsync(`
      window.__events = window.__events || {};
      window.__events[arguments[0]] = [];
      window.__MORVANE_IPC__.listen(arguments[0], (p) => window.__events[arguments[0]].push(p))
        .then(() => done("listening"), (error) => done({ error }));`, name);
    assert.equal(result, "listening");
  }
}

const events = (name) => session.execute("return window.__events[arguments[0]];", name);

// Asks for the operation and waits for its end; returns its op-finished and status payloads.
async function operate(command, args) {
  const before = (await events("op-finished")).length;
  assert.deepEqual(await session.invoke(command, args), { ok: null });
  await session.waitFor(`window.__events['op-finished'].length > ${before}`, 60000);
  const finished = (await events("op-finished"))[before];
  await session.waitFor(`window.__events['status'].length > ${before}`);
  const status = (await events("status"))[before];
  return { finished, status };
}

async function status() {
  const reply = await session.invoke("status");
  assert.ok(reply.ok, JSON.stringify(reply));
  return reply.ok;
}

// After a start the phase is "starting" until the server answers, then "running".
async function startingThenRunning(step) {
  assert.equal(step.status.phase, "starting", JSON.stringify(step));
  await until("the server to answer", async () => (await status()).phase === "running", 20000);
}

test("install, stop, start, restart, upgrade and quit", async () => {
  await listen("op-finished", "status", "mvctl-log");
  assert.equal((await status()).phase, "not_installed");

  // The operation answers at once; while it runs, the phase is its own.
  assert.deepEqual(await session.invoke("install"), { ok: null });
  assert.deepEqual(await session.invoke("start"), { error: "busy: install" });
  await session.waitFor("window.__events['op-finished'].length === 1", 60000);
  let finished = (await events("op-finished"))[0];
  assert.deepEqual(finished, { error: null, ok: true, op: "install" });
  await session.waitFor("window.__events['status'].length === 1");
  await startingThenRunning({ status: (await events("status"))[0] });
  const installed = await status();
  assert.equal(installed.version, "4.0.1");
  const port = Number(new URL(installed.endpoint).port);
  assert.ok(await listening(port));
  const lines = await events("mvctl-log");
  assert.ok(lines.some((line) => line.op === "install" && line.line.includes("Install Morvane")),
    JSON.stringify(lines.slice(0, 5)));

  let step = await operate("stop");
  assert.deepEqual(step.finished, { error: null, ok: true, op: "stop" });
  assert.equal(step.status.phase, "stopped");
  assert.equal(await listening(port), false);

  await startingThenRunning(await operate("start"));
  await startingThenRunning(await operate("restart"));
  step = await operate("upgrade");
  await startingThenRunning(step);
  assert.equal(step.status.version, "4.0.2");
  assert.equal(step.status.app_version, appVersion);

  // Quit from the tray: the server stops and the launcher ends.
  await session.invoke("e2e_trigger", { operation: "quit", source: "tray" }).catch(() => {});
  await until("the server and the launcher to end after quit",
    async () => !(await listening(port)) && !(await launcherAnswers()), 30000);
});

// Whether the launcher's page still runs a script for WebDriver.
async function launcherAnswers() {
  const timeout = new Promise((resolve) => setTimeout(() => resolve(false), 2000));
  const answer = session.execute("return 1;").then((one) => one === 1, () => false);
  return Promise.race([answer, timeout]);
}
