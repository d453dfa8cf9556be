// What a user's click starts in the dashboard window follows through once, and only for
// as long as it loads: a frame's page that an earlier click loaded leaves nothing behind
// for a page's later redirects to spend. The launcher runs as a user starts it, without
// WebDriver, and is driven through its control socket: a script in the page to find where
// to click, and the user's clicks as the display delivers them.

import assert from 'node:assert/strict';
import {test} from 'node:test';

import {controlledDashboardForFile, dashboard} from './controlled_launcher.mjs';
import {sleep, until} from './harness.mjs';

let desktop;
let server;
let launcher;

controlledDashboardForFile((opened) => ({desktop, server, launcher} = opened));

const inDashboard = (script) => launcher.evalIn(dashboard, script);

async function load(pathname) {
  await inDashboard(`location.href = '${server.base}${pathname}';`);
  await launcher.waitIn(
      dashboard, `location.pathname === '${pathname}' && document.readyState === 'complete'`);
}

const panelAt = (pathname) => launcher.waitIn(
    dashboard,
    `document.getElementById('panel').contentWindow.location.pathname === '${pathname}' && ` +
        `document.getElementById('panel').contentDocument.readyState === 'complete'`);

const click = async (selector, frame) =>
    launcher.pressAt(dashboard, await launcher.middleOf(dashboard, selector, {frame}));

const visitsSince = async (count) => (await desktop.browserVisits()).slice(count);

test(
    'a click opens one page outside, also when the server sends the report the click ' +
        'started elsewhere six seconds later, the page asks for that report again from a ' +
        'timer, and an earlier click loaded a page in a frame ten seconds before',
    async () => {
      await load('/plugins/frames');
      await panelAt('/plugins/panel');
      await click('#docs', '#panel');
      await panelAt('/docs');
      await sleep(10000);

      const visits = (await desktop.browserVisits()).length;
      await click('#share-and-leave');
      await until('the browser to be asked', async () => (await visitsSince(visits)).length > 0);
      // The server answers the report after six seconds, once for each hidden frame (the
      // second starts 1.5 seconds after the first).
      await sleep(10000);
      assert.deepEqual(await visitsSince(visits), ['https://elsewhere.morvane.example/']);
      assert.equal(await inDashboard('return location.pathname;'), '/plugins/frames');
    });

test('the user\'s click on that report in a frame reaches the browser once', async () => {
  await load('/plugins/frames');
  await panelAt('/plugins/panel');
  const visits = (await desktop.browserVisits()).length;
  await click('#shared', '#panel');
  await until('the browser to be asked', async () => (await visitsSince(visits)).length > 0);
  await sleep(1500);
  assert.deepEqual(await visitsSince(visits), ['https://reports.morvane.example/shared']);
});
