// The launcher stays in the tray and runs once: closing the main window hides it (with a
// panel showing its tray icon), a second launch brings it back and ends with status 0, and
// the page's local storage survives a restart.

import assert from "node:assert/strict";
import { readdir, readFile, rm } from "node:fs/promises";
import path from "node:path";
import { after, before, test } from "node:test";

import { Desktop, e2eLauncherBinary, launcherBinary, Session, until } from "./harness.mjs";
import { TrayHost } from "./tray_host.mjs";

let desktop;

before(async () => {
  desktop = await Desktop.start();
});

after(async () => {
  await desktop?.stop();
});

// Waits until WebKit has written the key into the launcher's local-storage files.
function waitForStoredKey(key) {
  const dir = path.join(desktop.data, "app.morvane.desktop", "webview", "localstorage");
  const patterns = [Buffer.from(key, "utf8"), Buffer.from(key, "utf16le")];
  return until(`local storage to write ${key}`, async () => {
    for (const name of await readdir(dir).catch(() => [])) {
      const bytes = await readFile(path.join(dir, name)).catch(() => Buffer.alloc(0));
      if (patterns.some((pattern) => bytes.includes(pattern))) return true;
    }
    return false;
  }, 20000);
}

async function mainWindow(session) {
  const reply = await session.invoke("e2e_main_window");
  assert.ok(reply.ok, JSON.stringify(reply));
  return reply.ok;
}

const waitForWindow = (session, visible) =>
  until(`main window visible=${visible}`, async () => (await mainWindow(session)).visible === visible,
    10000);

test("closing the main window hides it; a second launch shows it and ends with 0", async () => {
  const session = await Session.start(desktop, { binary: e2eLauncherBinary });
  // A panel shows the tray icon: without one, closing the window would quit.
  const host = await TrayHost.start(desktop);
  try {
    await host.registered();
    assert.deepEqual(await mainWindow(session), { visible: true, width: 460, height: 640 });
    await session.invoke("e2e_close_main");
    await waitForWindow(session, false);
    // The launcher keeps running with its window hidden.
    assert.deepEqual(await session.invoke("get_telemetry"), { ok: false });

    const second = await desktop.runDirect(launcherBinary);
    assert.deepEqual([second.code, second.signal], [0, null], second.stderr);
    await waitForWindow(session, true);
  } finally {
    host.stop();
    await session.stop();
  }
});

test("a second launch ends with 0 also when the first cannot be reached", async () => {
  const session = await Session.start(desktop, { binary: e2eLauncherBinary });
  try {
    // The first launcher holds the lock; its socket is gone.
    await rm(`${desktop.runtime}/app.morvane.desktop.sock`);
    const second = await desktop.runDirect(launcherBinary);
    assert.deepEqual([second.code, second.signal], [0, null], second.stderr);
  } finally {
    await session.stop();
  }
});

test("the page's local storage survives a restart", async () => {
  const first = await Session.start(desktop, { binary: e2eLauncherBinary });
  try {
    await first.execute("localStorage.setItem('e2e-theme', 'dark');");
    // WebKit commits local storage on a timer of its own; a user does not quit within it.
    await waitForStoredKey("e2e-theme");
    // The launcher ends before it can answer.
    await first.invoke("e2e_exit", { code: 0 }).catch(() => {});
  } finally {
    await first.stop();
  }
  const second = await Session.start(desktop, { binary: e2eLauncherBinary });
  try {
    assert.equal(await second.execute("return localStorage.getItem('e2e-theme');"), "dark");

  } finally {
    await second.stop();
  }
});
