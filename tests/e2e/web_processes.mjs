// The launcher's web processes (WebKitWebProcess, one or more per window), read from /proc:
// which one runs a window's page, and ending it as a crash or the out-of-memory killer
// would.

import assert from 'node:assert/strict';
import {readdir, readFile} from 'node:fs/promises';

import {until} from './harness.mjs';

// pid -> {comm, ppid, state, cpu (user + system clock ticks)} of every process.
async function processTable() {
  const table = new Map();
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = await readFile(`/proc/${name}/stat`, 'utf8').catch(() => null);
    if (stat === null) continue;
    // The command name is in parentheses and may hold blanks; the fields follow it.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    table.set(Number(name), {
      comm: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')),
      state: fields[0],
      ppid: Number(fields[1]),
      cpu: Number(fields[11]) + Number(fields[12]),
    });
  }
  return table;
}

// The living web processes below the process `root` (the launcher), with their CPU time.
export async function webProcesses(root) {
  const table = await processTable();
  const below = (pid) => {
    for (let at = table.get(pid); at; at = table.get(at.ppid)) {
      if (at.ppid === root) return true;
    }
    return false;
  };
  return new Map([...table].filter(
      ([pid, p]) => p.comm.startsWith('WebKitWebProces') && p.state !== 'Z' && below(pid)));
}

// The web process that runs a window's page, given the launcher's pid and a way to run a
// script in that page: the one whose CPU time grows while the page computes for a moment;
// the others rest meanwhile.
export async function pageProcess(launcher, runInPage) {
  const before = await webProcesses(launcher);
  await runInPage('const end = Date.now() + 1500; while (Date.now() < end) {} return true;');
  const after = await webProcesses(launcher);
  const grown = [...after].map(([pid, p]) => [pid, p.cpu - (before.get(pid)?.cpu ?? 0)])
                    .sort((a, b) => b[1] - a[1]);
  assert.ok(
      grown.length > 0 && grown[0][1] >= 20 && (grown.length === 1 || grown[1][1] * 2 < grown[0][1]),
      `no one web process ran the page: ${JSON.stringify(grown)}`);
  return grown[0][0];
}

// Ends the process with SIGKILL, as a crash or the out-of-memory killer does, and waits
// until it is gone.
export async function killProcess(launcher, pid) {
  process.kill(pid, 'SIGKILL');
  await until(`web process ${pid} to end`, async () => !(await webProcesses(launcher)).has(pid));
}
