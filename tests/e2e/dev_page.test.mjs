// A development build of the launcher (CMake option MORVANE_DEV_PAGE) shows the control
// panel from ui/'s development server (`npm run dev`, Vite) and answers it through the
// bridge, and its main window keeps to that server. The server's port is fixed (1420):
// test runs take turns through a lock, and a program of someone else's on that port (a
// developer's own development server) skips the test instead of failing it.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import path from "node:path";
import { after, before, test } from "node:test";

import {
  accepts, Desktop, devPageLauncherBinary, holdFixedPorts, releaseFixedPorts, Session, track, until,
} from "./harness.mjs";

const devServer = "http://localhost:1420";
const ui = path.resolve(import.meta.dirname, "../../ui");

let portLock;
let portTaken = false;
let server;
let serverOutput = "";
let desktop;
let session;

// Whether anything accepts connections on the development server's address.
function answers(url) {
  const { hostname, port } = new URL(url);
  return accepts(hostname, Number(port));
}

function startDevServer() {
  server = track(spawn("npm", ["run", "dev", "--", "--clearScreen", "false"],
    { cwd: ui, stdio: ["ignore", "pipe", "pipe"], detached: true }));
  for (const stream of [server.stdout, server.stderr]) {
    stream.on("data", (chunk) => (serverOutput += chunk));
  }
  return until("the development server", async () => {
    if (server.exitCode !== null || server.signalCode !== null) {
      throw new Error(`the development server ended:\n${serverOutput}`);
    }
    const reply = await fetch(`${devServer}/`).catch(() => null);
    return reply?.ok;
  }, 60000);
}

async function stopDevServer() {
  if (!server || server.exitCode !== null || server.signalCode !== null) return;
  const ended = new Promise((resolve) => server.once("exit", resolve));
  try {
    process.kill(-server.pid, "SIGTERM");
  } catch {
    server.kill("SIGTERM");
  }
  await ended;
}

before(async () => {
  portLock = await holdFixedPorts("dev-server");
  portTaken = await answers(devServer);
  if (portTaken) return;
  await startDevServer();
  desktop = await Desktop.start();
  session = await Session.start(desktop, { binary: devPageLauncherBinary });
});

after(async () => {
  await session?.stop();
  await desktop?.stop();
  await stopDevServer();
  releaseFixedPorts(portLock);
});

const skipWhenTaken = (t) => {
  if (portTaken) t.skip(`${devServer} is in use by another program (a development server of yours?)`);
  return portTaken;
};

test("the page comes from the development server and talks to the launcher", async (t) => {
  if (skipWhenTaken(t)) return;
  assert.equal(await session.execute("return location.origin"), devServer);
  // Vite's own client script: the development server's page, not the embedded build.
  assert.ok(await session.execute(`return !!document.querySelector("script[src='/@vite/client']")`));
  // The page's own status poll went through the bridge: the card offers the install.
  await session.element("//button[normalize-space(.)='Install and start']", 60000);
  const reply = await session.invoke("get_telemetry");
  assert.deepEqual(Object.keys(reply), ["ok"], JSON.stringify(reply));
});

test("the main window keeps to the development server", async (t) => {
  if (skipWhenTaken(t)) return;
  // A navigation elsewhere, here to the embedded page's origin, is ignored: the document
  // and its marker stay.
  await session.execute("window.__stay = 1; location.href = 'morvane://localhost/index.html';");
  await new Promise((resolve) => setTimeout(resolve, 1000));
  assert.equal(await session.execute("return window.__stay === 1 && location.origin"), devServer);
});
