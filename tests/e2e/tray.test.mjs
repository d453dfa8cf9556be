// The tray on a desktop panel: the launcher lives in it with its main window hidden, its
// items act on the real launcher, quitting stops an installed server through mvctl (the
// stand-in beside the launcher), and a page in the dashboard window reaches none of the
// launcher's commands.

import assert from "node:assert/strict";
import { readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, test } from "node:test";

import {
  Desktop, e2eLauncherBinary, healthy, holdFixedPorts, loggedCalls as harnessLoggedCalls, releaseFixedPorts,
  Session, until,
} from "./harness.mjs";
import { TrayHost } from "./tray_host.mjs";

let desktop;
let host;
let callLog;
let portsLock;

before(async () => {
  // The launcher installs through the stand-in here, in the port range the port tests check.
  portsLock = await holdFixedPorts();
  desktop = await Desktop.start();
  host = await TrayHost.start(desktop);
  callLog = path.join(desktop.root, "mvctl-calls.jsonl");
});

after(async () => {
  host?.stop();
  if (desktop) {
    desktop.stopInstalledServer();
    await desktop.stop();
  }
  releaseFixedPorts(portsLock);
});

// The launcher with the stand-in acting at full speed and logging its calls; `scenario`
// scripts some of its calls.
async function launch(scenario = null) {
  const env = { MVCTL_STANDIN_STEP_MS: "0", MVCTL_STANDIN_LOG: callLog, GSETTINGS_BACKEND: "memory" };
  if (scenario) {
    env.MVCTL_STANDIN_SCENARIO = path.join(desktop.root, "scenario.json");
    await writeFile(env.MVCTL_STANDIN_SCENARIO, JSON.stringify({ log: callLog, ...scenario }));
  }
  const session = await Session.start(desktop, { binary: e2eLauncherBinary, env });
  await host.registered();
  return session;
}

const SPANISH_PANEL = "Abrir el panel de control";

// Switches the page to Spanish; resolves with the tray's texts once the page has sent them.
async function spanishTray(session) {
  await session.execute("localStorage.setItem('morvane-desktop.language', 'es'); location.reload();");
  const labels = await until("the page's Spanish tray texts", async () => {
    const texts = await host.labels();
    return texts[0] === SPANISH_PANEL ? texts : null;
  });
  await session.waitFor("document.readyState === 'complete' && !!window.__MORVANE_IPC__");
  return labels;
}

const mainVisible = async (session) => (await session.invoke("e2e_main_window")).ok?.visible;
const waitVisible = (session, visible) =>
  until(`main window visible=${visible}`, async () => (await mainVisible(session)) === visible);

// The port of the installed server, from its deployment record.
async function installedPort() {
  const record = await readFile(path.join(desktop.instanceDir, "deployment.yaml"), "utf8");
  return Number(/^port: (\d+)$/m.exec(record)[1]);
}

const loggedCalls = () => harnessLoggedCalls(callLog);

test("the tray's menu follows the page's language; its items and a left click act", async () => {
  const session = await launch();
  try {
    // The page sends its texts at start (English here, as the defaults) and again on each
    // language change: the tray's menu is rebuilt with them.
    await until("the page's tray texts", async () => (await host.labels()).length === 10);
    assert.deepEqual(await host.labels(), [
      "Open control panel", "Open Morvane", "---", "Start", "Stop", "Settings", "---",
      "Need 24/7 uptime? Try Morvane Cloud", "---", "Quit (stops Morvane)",
    ]);
    const labels = await spanishTray(session);

    await session.invoke("e2e_close_main");
    await waitVisible(session, false);
    await host.click(labels[0]);  // the panel item
    await waitVisible(session, true);

    await session.invoke("e2e_close_main");
    await waitVisible(session, false);
    await host.activate();  // a left click on the icon
    await waitVisible(session, true);

    // "settings": the window comes forward and the page hears "open-settings" with null.
    await session.executeAsync(`
      window.__settings = [];
      window.__MORVANE_IPC__.listen("open-settings", (p) => window.__settings.push(p)).then(() => done());`);
    await session.invoke("e2e_close_main");
    await waitVisible(session, false);
    await host.click(labels[5]);
    await waitVisible(session, true);
    await session.waitFor("window.__settings.length === 1");
    assert.deepEqual(await session.execute("return window.__settings;"), [null]);
  } finally {
    await session.stop();
  }
});

test("quitting from the tray stops the installed server through mvctl", async () => {
  const session = await launch();
  let port;
  try {
    assert.deepEqual(await session.invoke("install"), { ok: null });
    await until("a running server", async () => (await session.invoke("status")).ok?.phase === "running",
      60000);
    port = await installedPort();
    assert.ok(await healthy(port));

    // A page in the dashboard window has no way to the launcher's commands.
    assert.deepEqual(await session.invoke("open_dashboard"), { ok: null });
    const probe = `
      const handlers = window.webkit && window.webkit.messageHandlers;
      let posted = "no handler";
      try { handlers.morvaneIpc.postMessage(JSON.stringify({ cmd: "save_settings" })); posted = "sent"; }
      catch (error) { posted = error.name; }
      return { bridge: typeof window.__MORVANE_IPC__, handler: typeof (handlers && handlers.morvaneIpc),
               posted, desktop: typeof window.__MORVANE_DESKTOP__, href: location.href };`;
    const seen = await until("the dashboard page", async () => {
      const reply = await session.invoke("e2e_eval", { title: "Morvane", script: probe });
      return reply.ok?.href?.startsWith("http") ? reply.ok : null;
    });
    assert.deepEqual({ ...seen, href: undefined },
      { bridge: "undefined", handler: "undefined", posted: "TypeError", desktop: "object", href: undefined });

    const labels = await spanishTray(session);
    const before = (await loggedCalls()).length;
    await host.click(labels[9]);  // quit
    await until("the server to stop", async () => !(await healthy(port)), 30000);
    // The launcher has ended: its tray icon is gone from the panel.
    await until("the launcher to end", async () => (await host.command("labels")).startsWith("error"), 30000);
    const calls = (await loggedCalls()).slice(before).map((argv) => argv[0]);
    assert.deepEqual(calls, ["stop"]);
  } finally {
    await session.stop();
  }
});

test("quitting while an operation runs ends at once; the exit step ends mvctl and stops the server",
  async () => {
    const before = (await loggedCalls()).length;
    // An upgrade that hangs, with a child of its own.
    const session = await launch({
      calls: [{ match: ["upgrade"], steps: [{ stderr: "upgrading\n" }, { child: { sleep_ms: 60000 } },
                                           { sleep_ms: 60000 }] }],
    });
    try {
      // The installed server, stopped by the last test, is started by the launcher itself.
      await until("the auto-started server", async () => (await session.invoke("status")).ok?.phase === "running",
        60000);
      const port = await installedPort();
      assert.deepEqual(await session.invoke("upgrade"), { ok: null });
      await until("mvctl upgrade to run", async () => (await loggedCalls()).slice(before).some((a) => a[0] === "upgrade"));

      const labels = await spanishTray(session);
      const quitAt = Date.now();
      await host.click(labels[9]);
      await until("the server to stop", async () => !(await healthy(port)), 30000);
      await until("the launcher to end", async () => (await host.command("labels")).startsWith("error"), 30000);
      assert.ok(Date.now() - quitAt < 20000, "the killed upgrade did not hold the exit step");
      const words = (await loggedCalls()).slice(before).map((argv) => argv[0]);
      assert.ok(words.includes("start"), words.join(" "));
      assert.deepEqual(words.slice(words.indexOf("upgrade")).filter((w) => w !== "version"), ["upgrade", "stop"]);
    } finally {
      await session.stop();
    }
  });
