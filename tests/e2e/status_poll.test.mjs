// The status poll through the real launcher, against a server of the test's own on the
// record's port: a health probe that waits on a late answer holds no other command, and
// the page stops asking while its window is hidden in the tray.

import assert from "node:assert/strict";
import { mkdir, rm, writeFile } from "node:fs/promises";
import net from "node:net";
import path from "node:path";
import { after, before, test } from "node:test";

import { Desktop, e2eLauncherBinary, launcherBinary, Session, sleep, until } from "./harness.mjs";
import { TrayHost } from "./tray_host.mjs";

let desktop;
let session;
let server;

// Answers every health probe, at once or only when the test releases the held ones.
class HealthServer {
  static async start() {
    const health = new HealthServer();
    health.probes = 0;
    health.held = [];
    health.holding = false;
    health.server = net.createServer((socket) => {
      health.probes += 1;
      socket.on("error", () => {});
      socket.once("data", () => {
        if (health.holding) health.held.push(socket);
        else HealthServer.answer(socket);
      });
    });
    await new Promise((resolve) => health.server.listen(0, "127.0.0.1", resolve));
    health.port = health.server.address().port;
    return health;
  }

  static answer(socket) {
    socket.end("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  }

  release() {
    this.holding = false;
    for (const socket of this.held.splice(0)) HealthServer.answer(socket);
  }

  stop() {
    this.release();
    this.server.close();
  }
}

before(async () => {
  desktop = await Desktop.start();
  server = await HealthServer.start();
  await mkdir(desktop.instanceDir, { recursive: true });
  await writeFile(path.join(desktop.instanceDir, ".mvctl-managed"), "");
  await writeFile(path.join(desktop.instanceDir, "deployment.yaml"),
    `port: ${server.port}\nendpoint: http://127.0.0.1:${server.port}\ncore_version: 4.2.0\n`);
  // mvctl stop acts on nothing of the test's server.
  const scenario = path.join(desktop.root, "scenario.json");
  await writeFile(scenario, JSON.stringify({
    calls: [{ match: ["stop"], steps: [{ stdout: '{"ok":true,"data":null,"error":null}\n' }] }],
  }));
  session = await Session.start(desktop, { binary: e2eLauncherBinary, env: { MVCTL_STANDIN_SCENARIO: scenario } });
  await session.waitFor(`document.querySelector("[data-testid='status-dot'] + span")?.textContent === "Running"`);
});

after(async () => {
  await session?.stop();
  server?.stop();
  if (desktop) {
    // The record points at the test's server, not at one of the stand-in's.
    await rm(desktop.instanceDir, { recursive: true, force: true });
    await desktop.stop();
  }
});

test("a status waiting on a late health answer holds no other command", async () => {
  server.holding = true;
  // Sent together, status first: the others are answered while its probe still waits.
  const early = await session.executeAsync(`
    window.__order = [];
    const ipc = window.__MORVANE_IPC__;
    ipc.invoke("status", {}).then((s) => { window.__status = s; window.__order.push("status"); });
    Promise.all(["get_telemetry", "log_tail", "stop"].map((cmd) =>
      ipc.invoke(cmd, {}).then(() => window.__order.push(cmd), (e) => window.__order.push(cmd + ": " + e))))
      .then(() => done(window.__order.slice()));`);
  assert.deepEqual(early, ["get_telemetry", "log_tail", "stop"]);
  await until("the probe to reach the server", () => server.held.length > 0, 10000);
  server.release();
  await session.waitFor("window.__order.includes('status')");
  assert.deepEqual(await session.execute("return window.__order;"), ["get_telemetry", "log_tail", "stop", "status"]);
  // The probe got its late answer: healthy, unless the stop was already under way.
  assert.ok(["running", "stopping"].includes(await session.execute("return window.__status.phase;")));
  await session.waitFor(`document.querySelector("[data-testid='status-dot'] + span")?.textContent === "Running"`);
});

test("the page stops polling while its window is hidden and asks again when shown", async () => {
  await until("the page to poll", async () => {
    const before = server.probes;
    await sleep(2500);
    return server.probes > before;
  });
  // A panel shows the tray icon, so that closing the window hides it rather than quits.
  const host = await TrayHost.start(desktop);
  await host.registered();
  await session.invoke("e2e_close_main");
  await session.waitFor("document.visibilityState === 'hidden'");
  // A poll sent just before may still reach the server; none after it.
  await sleep(2500);
  const hidden = server.probes;
  await sleep(5000);
  assert.equal(server.probes, hidden);
  // A second launch shows the window.
  const second = await desktop.runDirect(launcherBinary);
  assert.equal(second.code, 0, second.stderr);
  await until("a poll once shown", () => server.probes > hidden, 10000);
  host.stop();
});
