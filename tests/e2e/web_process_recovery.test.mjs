// A window whose web process ends (a crash, the out-of-memory killer; here a real SIGKILL of
// the WebKitWebProcess that runs its page) does not stay a frozen blank: the control panel
// loads its page again by itself, its bridge and listeners working, a few times in a row at
// most; the dashboard's page comes back when the user opens the dashboard again.
// WebKitWebDriver ends its session when a page it drives loses its web process: the
// launcher runs here without it, and the test reaches it through its control socket.

import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {startServer} from './dashboard_window.mjs';
import {ControlledLauncher, dashboard, panel} from './controlled_launcher.mjs';
import {Desktop, e2eLauncherBinary, sleep} from './harness.mjs';
import {killProcess, pageProcess, webProcesses} from './web_processes.mjs';

let desktop;
let server;
let launcher;

const control = (cmd, args) => launcher.control(cmd, args);
const evalIn = (title, script) => launcher.evalIn(title, script);
const waitIn = (title, expression, timeoutMs) => launcher.waitIn(title, expression, timeoutMs);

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
  const pid = await pageProcess(launcher.pid, (script) => evalIn(title, script));
  await killProcess(launcher.pid, pid);
}

before(async () => {
  desktop = await Desktop.start();
  server = await startServer(desktop);
  launcher = await ControlledLauncher.start(desktop);
  await waitIn(panel, panelShown, 30000);
});

after(async () => {
  await launcher?.stop();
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
      const count = (await webProcesses(launcher.pid)).size;
      await killPage(panel);
      await sleep(3000);
      assert.equal((await webProcesses(launcher.pid)).size, count - 1);
      assert.equal(await evalIn(panel, 'return true;'), null);

      // "Open control panel" (here: the launcher started again, which shows the first one).
      assert.equal((await desktop.runDirect(e2eLauncherBinary)).code, 0);
      await waitIn(panel, panelShown);
    });
