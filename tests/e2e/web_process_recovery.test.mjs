// A window whose web process ends (a crash, the out-of-memory killer; here a real SIGKILL of
// the WebKitWebProcess that runs its page) does not stay a frozen blank: the control panel
// loads its page again by itself, its bridge and listeners working, a few times in a row at
// most; the dashboard's page comes back when the user opens the dashboard again.
// WebKitWebDriver ends its session when a page it drives loses its web process: the
// launcher runs here without it, and the test reaches it through its control socket.

import assert from 'node:assert/strict';
import net from 'node:net';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {startServer} from './dashboard_window.mjs';
import {Desktop, e2eLauncherBinary, sleep, until, within} from './harness.mjs';
import {killProcess, pageProcess, webProcesses} from './web_processes.mjs';

const panel = 'Morvane Desktop';
const dashboard = 'Morvane';

let desktop;
let server;
let launcher;
let controlSocket;

// One command to the launcher through its control socket; its answer, {ok} or {error}.
function control(cmd, args = {}) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(controlSocket);
    let text = '';
    socket.setEncoding('utf8');
    socket.on('connect', () => socket.write(JSON.stringify({cmd, args}) + '\n'));
    socket.on('data', (chunk) => (text += chunk));
    socket.on('end', () => resolve(JSON.parse(text)));
    socket.on('error', reject);
  });
}

// The result of a script in the page of the window with that title; null when there is no
// such window or page.
const evalIn = async (title, script) => (await control('e2e_eval', {title, script})).ok;
const waitIn = (title, expression, timeoutMs = 20000) =>
    until(`${expression} in ${title}`, () => evalIn(title, `return (${expression});`), timeoutMs);

// The control panel as a fresh page shows it: the bridge, and the server's phase.
const panelShown = '!window.__before && !!window.__MORVANE_IPC__ && ' +
    'document.querySelector("[data-testid=\'status-dot\'] + span")?.textContent === "Running"';

// The control panel's own "Open Morvane" button, pressed in its page.
const pressOpenMorvane = () => evalIn(
    panel,
    '[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === ' +
        '"Open Morvane").click(); return true;');

// Ends the web process of the window's page, marked first so that its return shows.
async function killPage(title) {
  assert.equal(await evalIn(title, 'window.__before = true; return true;'), true);
  const pid = await pageProcess(launcher.child.pid, (script) => evalIn(title, script));
  await killProcess(launcher.child.pid, pid);
}

before(async () => {
  desktop = await Desktop.start();
  server = await startServer(desktop);
  controlSocket = path.join(desktop.root, 'control.sock');
  launcher = desktop.startDirect(e2eLauncherBinary, {MORVANE_E2E_CONTROL: controlSocket});
  await until('the control socket', () => control('e2e_main_window').catch(() => null));
  await waitIn(panel, panelShown, 30000);
});

after(async () => {
  if (launcher) {
    await control('e2e_exit', {code: 0}).catch(() => {});
    await within(launcher.exited, 30000, 'the launcher to end', () => launcher.child.kill('SIGKILL'))
        .catch(() => {});
  }
  await desktop?.stop();
});

test('the dashboard\'s page comes back when the user opens the dashboard again', async () => {
  assert.equal(await pressOpenMorvane(), true);
  await waitIn(
      dashboard, 'location.pathname === "/auth/launcher" && document.readyState === "complete"',
      30000);
  assert.equal(await evalIn(dashboard, 'location.href = "/docs"; return true;'), true);
  await waitIn(dashboard, '!!document.getElementById("docs-page")');
  await killPage(dashboard);

  assert.equal(await pressOpenMorvane(), true);
  await waitIn(
      dashboard,
      '!window.__before && document.readyState === "complete" && ' +
          '!!document.getElementById("docs-page")');
  assert.equal(await evalIn(dashboard, 'return location.pathname;'), '/docs');
});

test(
    'the control panel loads its page again by itself, with the status, its listeners and ' +
        'its commands',
    async () => {
      await killPage(panel);
      await waitIn(panel, panelShown);

      assert.equal(await evalIn(panel, `return window.__MORVANE_IPC__.listen("e2e-after-crash",
          (payload) => { window.__heard = payload; }).then(() => true);`), true);
      assert.deepEqual(await control('e2e_emit', {event: 'e2e-after-crash', payload: 7}), {ok: null});
      await waitIn(panel, 'window.__heard === 7');
      assert.equal(
          await evalIn(panel, 'return window.__MORVANE_IPC__.invoke("get_telemetry");'), false);
    });

test(
    'a control panel that keeps ending is loaded again a few times, then when the user opens it',
    async () => {
      // The last test's reload counts among the few.
      for (let again = 0; again < 2; ++again) {
        await killPage(panel);
        await waitIn(panel, panelShown);
      }
      const count = (await webProcesses(launcher.child.pid)).size;
      await killPage(panel);
      await sleep(3000);
      assert.equal((await webProcesses(launcher.child.pid)).size, count - 1);
      assert.equal(await evalIn(panel, 'return true;'), null);

      // "Open control panel" (here: the launcher started again, which shows the first one).
      assert.equal((await desktop.runDirect(e2eLauncherBinary)).code, 0);
      await waitIn(panel, panelShown);
    });
