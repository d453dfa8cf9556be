// What a dashboard page cannot take from outside its window with the user's click or key:
// the pointer (a lock is refused, also when a key handler asks again) and the user's files
// through a mail link (the mail program gets the address without its attachment).

import assert from 'node:assert/strict';
import {test} from 'node:test';

import {dashboardForFile} from './dashboard_window.mjs';
import {sleep, until} from './harness.mjs';

let desktop;
let session;
let server;
let steps;

dashboardForFile((opened) => ({desktop, server, session, steps} = opened));

async function loadDevices() {
  await steps.go(`${server.base}/devices`);
  await session.waitFor('document.readyState === \'complete\' && Array.isArray(window.__asks)');
}

test('the pointer is not locked on a click, nor again by a key handler after Escape', async () => {
  await loadDevices();
  await steps.click('#play');
  await session.waitFor('window.__asks.length >= 1');
  const play = await session.request('POST', '/element', {using: 'css selector', value: '#play'});
  for (const key of ['\uE00C', 'w']) {
    await session.request('POST', `/element/${Object.values(play)[0]}/value`, {text: key});
  }
  await session.waitFor('window.__asks.length >= 2');
  await sleep(300);
  const [asks, locked] = await session.execute('return [window.__asks, document.pointerLockElement];');
  assert.deepEqual([[...new Set(asks)], locked], [['refused'], null], JSON.stringify(asks));
});

test('a mail link reaches the mail program without the file it would attach', async () => {
  await loadDevices();
  const before = (await desktop.browserVisits()).length;
  await steps.click('#mail-logs');
  await until('the mail program', async () => (await desktop.browserVisits()).length > before);
  await sleep(500);
  assert.deepEqual(
      (await desktop.browserVisits()).slice(before),
      ['mailto:support@morvane.example?subject=Logs&body=See%20attached']);
});
