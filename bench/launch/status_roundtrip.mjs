// Status round trips from the page through the bridge and back, in the real launcher (its
// end-to-end build, driven through WebKitWebDriver on a private display and bus): the page
// sends `status` N times one after the other and times each call. Once with no server
// installed, once with the stand-in's server listening on the record's port (every status
// then probes its health). Also the launcher process's anonymous memory before and after
// the calls, to show whether requests leave memory behind.
//
//   node bench/launch/status_roundtrip.mjs [calls]     (default 2000; build first)
// Prints one line of JSON per case.

import { spawnSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";

import {
  Desktop, freePort, launcherBinary, mvctlBinary, Session,
} from "../../tests/e2e/harness.mjs";

const calls = Number(process.argv[2] ?? 2000);

// The launcher that WebKitWebDriver started for the session: the driver's child.
function launcherPid(session) {
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === session.driver.pid) return Number(entry);
    } catch {
      // The process ended meanwhile.
    }
  }
  throw new Error("the launcher process was not found");
}

function anonKib(pid) {
  const line = readFileSync(`/proc/${pid}/status`, "utf8").split("\n").find((l) => l.startsWith("RssAnon:"));
  return Number(line.split(/\s+/)[1]);
}

// Milliseconds of each call, timed in the page.
async function roundTrips(session, n) {
  const times = await session.executeAsync(`
    const n = arguments[0];
    (async () => {
      const times = [];
      for (let i = 0; i < n; i++) {
        const start = performance.now();
        await window.__MORVANE_IPC__.invoke("status", {});
        times.push(performance.now() - start);
      }
      return times;
    })().then(done, (error) => done({ error: String(error) }));`, n);
  if (!Array.isArray(times)) throw new Error(JSON.stringify(times));
  return times;
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];

async function measureCase(desktop, name, expectedPhase) {
  const session = await Session.start(desktop, { binary: launcherBinary });
  try {
    const phase = (await session.invoke("status")).ok?.phase;
    if (phase !== expectedPhase) throw new Error(`${name}: the launcher says ${phase}`);
    const pid = launcherPid(session);
    // Warm up, then measure.
    await roundTrips(session, 200);
    const before = anonKib(pid);
    const times = (await roundTrips(session, calls)).sort((a, b) => a - b);
    const after = anonKib(pid);
    console.log(JSON.stringify({
      case: name,
      calls,
      p50_ms: percentile(times, 50),
      p99_ms: percentile(times, 99),
      mean_ms: times.reduce((sum, t) => sum + t, 0) / times.length,
      anon_growth_kib: after - before,
    }));
  } finally {
    await session.stop();
  }
}

const desktop = await Desktop.start();
try {
  await measureCase(desktop, "no server", "not_installed");
  const env = desktop.env();
  const mvctl = (...args) => {
    const run = spawnSync(mvctlBinary, [...args, "--dir", desktop.instanceDir, "--output", "json"], { env });
    if (run.status !== 0) throw new Error(`mvctl ${args[0]}: ${run.stderr}`);
  };
  mvctl("install", "--port", String(await freePort()), "--plugin-debug-port", String(await freePort()));
  mvctl("start");
  await measureCase(desktop, "listening server", "running");
} finally {
  await desktop.stop();
}
