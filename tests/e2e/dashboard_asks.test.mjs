// What a user's click starts in the dashboard window follows through once, and only for
// as long as it loads: a frame's page that an earlier click loaded leaves nothing behind
// for a page's later redirects to spend.

import assert from 'node:assert/strict';
import {test} from 'node:test';

import {dashboardForFile} from './dashboard_window.mjs';
import {sleep, until} from './harness.mjs';

let desktop;
let session;
let server;
let steps;

async function load(pathname) {
  await steps.go(server.base + pathname);
  await session.waitFor('document.readyState === \'complete\'');
}

const panelAt = (pathname) => session.waitFor(
    `document.getElementById('panel').contentWindow.location.pathname === '${pathname}'`);

dashboardForFile((opened) => ({desktop, server, session, steps} = opened));

test(
    'a click opens one page outside, also when the server sends the report the click ' +
        'started elsewhere six seconds later, the page asks for that report again from a ' +
        'timer, and an earlier click loaded a page in a frame',
    async () => {
      await load('/plugins/frames');
      await steps.click('#docs', {frame: '#panel'});
      await panelAt('/docs');
      // Long after that click's gesture.
      await sleep(6000);

      const visits = (await desktop.browserVisits()).length;
      await steps.click('#share-and-leave');
      await until(
          'the browser to be asked', async () => (await desktop.browserVisits()).length > visits);
      // The server answers the report after six seconds, once for each hidden frame (the
      // second starts 1.5 seconds after the first).
      await sleep(10000);
      assert.deepEqual(
          (await desktop.browserVisits()).slice(visits), ['https://elsewhere.morvane.example/']);
      assert.equal(await session.execute('return location.pathname;'), '/plugins/frames');
    });

test('the user\'s click on that report in a frame reaches the browser once', async () => {
  await load('/plugins/frames');
  await panelAt('/plugins/panel');
  const visits = (await desktop.browserVisits()).length;
  await steps.click('#shared', {frame: '#panel'});
  await until(
      'the browser to be asked', async () => (await desktop.browserVisits()).length > visits);
  await sleep(1500);
  assert.deepEqual(
      (await desktop.browserVisits()).slice(visits), ['https://reports.morvane.example/shared']);
});
