// A page's print in the dashboard window. WebKit leaves printing out under WebDriver, so
// the launcher runs without it and is driven through its control socket: a script in a
// window's page, the user's click, the dialogs on screen.

import assert from 'node:assert/strict';
import {test} from 'node:test';

import {controlledDashboardForFile, dashboard, panel} from './controlled_launcher.mjs';
import {sleep, until} from './harness.mjs';

let server;
let launcher;

controlledDashboardForFile((opened) => ({server, launcher} = opened));

async function command(cmd, args) {
  const reply = await launcher.control(cmd, args);
  assert.ok('ok' in reply, JSON.stringify(reply));
  return reply.ok;
}

const inDashboard = (script) => launcher.evalIn(dashboard, script);
const dialogs = () => command('e2e_dialogs');
const middleOf = (selector) => launcher.middleOf(dashboard, selector);
const clickDashboard = (point) => launcher.pressAt(dashboard, point);

async function cancelPrintDialog() {
  assert.equal(await command('e2e_answer_dialog', {kind: 'print', button: 'cancel'}), true);
  await until('the print dialog to close', async () => (await dialogs()).length === 0);
}

async function load(pathname) {
  await inDashboard(`location.href = '${server.base}${pathname}';`);
  await launcher.waitIn(
      dashboard,
      `location.pathname + location.search === '${
          pathname}' && !!document.getElementById('print')`);
}

test(
    'the user\'s click on a Print button shows one print dialog, which holds the dashboard ' +
        'window only: the control panel takes a click while it is up',
    async () => {
      await load('/plugins/print');
      await launcher.evalIn(
          panel,
          'window.__clicked = false; addEventListener("mousedown", () => window.__clicked = true);');

      await clickDashboard(await middleOf('#print'));
      const [shown] = await until('the print dialog', async () => {
        const open = await dialogs();
        return open.length > 0 ? open : null;
      });
      assert.equal(shown.kind, 'print');

      assert.equal(await command('e2e_press_button', {title: panel, x: 20, y: 20}), true);
      await launcher.waitIn(panel, 'window.__clicked === true');
      assert.equal((await dialogs()).length, 1);
      await cancelPrintDialog();
    });

test(
    'a page that prints in a loop shows no print dialog by itself, and after the user ' +
        'dismissed one, it gets the next one only after a wait that doubles with each dialog',
    async () => {
      await load('/plugins/print?loop');
      await sleep(2000);
      assert.deepEqual(await dialogs(), []);
      assert.ok(await inDashboard('return window.__prints;') >= 5);

      // The user clicks the page's heading every 300 ms and dismisses each dialog as it
      // comes, until a third one came; the loop prints within 200 ms of each click.
      const heading = await middleOf('h1');
      const openAt = [];
      for (const end = Date.now() + 60000; openAt.length < 3 && Date.now() < end;) {
        await clickDashboard(heading);
        await sleep(300);
        if ((await dialogs()).length > 0) {
          openAt.push(Date.now());
          await cancelPrintDialog();
        }
      }
      assert.equal(openAt.length, 3, `dialogs seen at ${openAt}`);
      // The print of each dialog held the page from its start until the dialog was gone.
      // Between one such print's return and the next one's start: the wait, and up to half
      // a second of clicking and looping; not the time a dialog takes to come up.
      const times = await inDashboard('return window.__printTimes;');
      const [first, second, third] =
          openAt.map((at) => times.find(([start, end]) => start <= at && at <= end));
      const gaps = [second[0] - first[1], third[0] - second[1]];
      // Two seconds after the first dialog, four after the second: a flat wait gives equal
      // gaps.
      const seen = `gaps between the dialogs: ${gaps} ms`;
      assert.ok(gaps[0] >= 1800, seen);
      assert.ok(gaps[1] >= 3800 && gaps[1] >= gaps[0] + 1200, seen);

      // The loop goes on, and asks for nothing more.
      const prints = await inDashboard('return window.__prints;');
      await until(
          'more prints of the loop',
          async () => (await inDashboard('return window.__prints;')) >= prints + 3);
      assert.deepEqual(await dialogs(), []);
    });
