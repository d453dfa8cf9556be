// A page's print in the dashboard window. WebKit leaves printing out under WebDriver, so
// the launcher runs without it and is driven through its control socket: a script in a
// window's page, the user's click, the dialogs on screen.

import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {ControlledLauncher, dashboard, panel} from './controlled_launcher.mjs';
import {startServer} from './dashboard_window.mjs';
import {Desktop, sleep, until} from './harness.mjs';

let desktop;
let server;
let launcher;

async function command(cmd, args) {
  const reply = await launcher.control(cmd, args);
  assert.ok('ok' in reply, JSON.stringify(reply));
  return reply.ok;
}

const inDashboard = (script) => launcher.evalIn(dashboard, script);
const dialogs = () => command('e2e_dialogs');

before(async () => {
  desktop = await Desktop.start();
  server = await startServer(desktop);
  launcher = await ControlledLauncher.start(desktop);
  assert.equal(await command('open_dashboard'), null);
  await launcher.waitIn(
      dashboard, 'location.pathname === "/auth/launcher" && document.readyState === "complete"',
      30000);
});

after(async () => {
  await launcher?.stop();
  server?.stop();
  await desktop?.stop();
});

test(
    'a page that prints in a loop shows no print dialog and blocks no window; the user\'s ' +
        'click on its Print button shows one',
    async () => {
      await inDashboard(`location.href = '${server.base}/plugins/print';`);
      await launcher.waitIn(dashboard, '!!document.getElementById("print")');
      await sleep(2000);
      assert.deepEqual(await dialogs(), []);

      // The control panel takes the user's click, and the loop goes on.
      await launcher.evalIn(
          panel,
          'window.__clicked = false; addEventListener("mousedown", () => window.__clicked = true);');
      assert.equal(await command('e2e_press_button', {title: panel, x: 20, y: 20}), true);
      await sleep(500);
      assert.equal(await launcher.evalIn(panel, 'return window.__clicked;'), true);
      assert.ok(await inDashboard('return window.__prints;') >= 5);

      const [x, y] = await inDashboard(`
    const box = document.getElementById('print').getBoundingClientRect();
    return [box.left + box.width / 2, box.top + box.height / 2];`);
      assert.equal(await command('e2e_press_button', {title: dashboard, x, y}), true);
      const [shown] = await until('the print dialog', async () => {
        const open = await dialogs();
        return open.length > 0 ? open : null;
      });
      assert.equal(shown.kind, 'print');
      assert.equal(await command('e2e_answer_dialog', {kind: 'print', button: 'cancel'}), true);
      await until('the print dialog to close', async () => (await dialogs()).length === 0);
      // The loop goes on, and asks for nothing more.
      const prints = await inDashboard('return window.__prints;');
      await until(
          'more prints of the loop',
          async () => (await inDashboard('return window.__prints;')) >= prints + 3);
      assert.deepEqual(await dialogs(), []);
    });
