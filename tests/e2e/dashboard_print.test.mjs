// A page's print in the dashboard window. WebKit leaves printing out under WebDriver, so
// the window is opened outside WebDriver's reach and driven through the end-to-end
// launcher's own commands: a script in its page, the user's click, the dialogs on screen.

import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {startServer} from './dashboard_window.mjs';
import {Desktop, e2eLauncherBinary, Session, sleep, until} from './harness.mjs';

let desktop;
let session;
let server;

async function launcher(cmd, args) {
  const reply = await session.invoke(cmd, args);
  assert.ok('ok' in reply, JSON.stringify(reply));
  return reply.ok;
}

// A script in the dashboard's page; null when it does not answer within 10 seconds.
const inDashboard = (script) => launcher('e2e_eval', {title: 'Morvane', script});
const dialogs = () => launcher('e2e_dialogs');

before(async () => {
  desktop = await Desktop.start();
  server = await startServer(desktop);
  session = await Session.start(desktop, {binary: e2eLauncherBinary});
  assert.equal(await launcher('e2e_open_unautomated_dashboard'), null);
  await until(
      'the dashboard page',
      async () => await inDashboard('return document.readyState;') === 'complete');
});

after(async () => {
  await session?.stop();
  server?.stop();
  await desktop?.stop();
});

test(
    'a page that prints in a loop shows no print dialog and blocks no window; the user\'s ' +
        'click on its Print button shows one',
    async () => {
      await inDashboard(`location.href = '${server.base}/plugins/print';`);
      await sleep(2000);
      assert.deepEqual(await dialogs(), []);

      // The control panel takes the user's click, and the loop goes on.
      await session.execute(
          'window.__clicked = false; addEventListener(\'mousedown\', () => window.__clicked = true);');
      assert.equal(
          await launcher('e2e_press_button', {title: 'Morvane Desktop', x: 20, y: 20}), true);
      await sleep(500);
      assert.equal(await session.execute('return window.__clicked;'), true);
      assert.ok(await inDashboard('return window.__prints;') >= 5);

      const [x, y] = await inDashboard(`
    const box = document.getElementById('print').getBoundingClientRect();
    return [box.left + box.width / 2, box.top + box.height / 2];`);
      assert.equal(await launcher('e2e_press_button', {title: 'Morvane', x, y}), true);
      const [shown] = await until('the print dialog', async () => {
        const open = await dialogs();
        return open.length > 0 ? open : null;
      });
      assert.equal(shown.kind, 'print');
      assert.equal(await launcher('e2e_answer_dialog', {kind: 'print', button: 'cancel'}), true);
      await until('the print dialog to close', async () => (await dialogs()).length === 0);
      // The loop goes on, and asks for nothing more.
      const prints = await inDashboard('return window.__prints;');
      await until(
          'more prints of the loop',
          async () => (await inDashboard('return window.__prints;')) >= prints + 3);
      assert.deepEqual(await dialogs(), []);
    });
