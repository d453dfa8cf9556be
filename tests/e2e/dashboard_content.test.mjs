// The dashboard window keeps what the server's pages carry in its place. Content the user
// did not write (a plugin's output in a sandboxed frame, embeds of other sites, a script
// that leaves on its own) reaches neither the top page nor the user's browser; what the
// user does with a click still works.

import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {startServer, windowSteps} from './dashboard_window.mjs';
import {Desktop, Session, sleep, until} from './harness.mjs';

let desktop;
let session;
let server;
let steps;

async function load(pathname) {
  await steps.go(server.base + pathname);
  await session.waitFor('document.readyState === \'complete\'');
}

// The addresses the browser double got after its first `before` ones, once `count` have
// come and stragglers have had time to show up.
async function visitsSince(before, count) {
  await until(
      'the browser to be asked',
      async () => (await desktop.browserVisits()).length >= before + count);
  await sleep(500);
  return (await desktop.browserVisits()).slice(before);
}

before(async () => {
  desktop = await Desktop.start();
  server = await startServer(desktop);
  session = await Session.start(desktop);
  steps = windowSteps(session);
  await steps.openDashboard(await session.request('GET', '/window'));
});

after(async () => {
  await session?.stop();
  server?.stop();
  await desktop?.stop();
});

test(
    'a sandboxed frame\'s new-tab links run no script in the page; its page link loads, ' +
        'its site link goes to the browser once',
    async () => {
      await load('/plugins/sandboxed');
      const plugin =
          await session.request('POST', '/element', {using: 'css selector', value: '#plugin'});
      const inFrame = async (selector) => {
        await session.request('POST', '/frame', {id: plugin});
        await steps.click(selector);
        await session.request('POST', '/frame/parent', {});
      };
      const visits = (await desktop.browserVisits()).length;

      await inFrame('#escape');
      await sleep(1000);
      assert.deepEqual(
          await session.execute('return [location.pathname, location.search];'),
          ['/plugins/sandboxed', '']);

      await inFrame('#plugin-site');
      assert.deepEqual(await visitsSince(visits, 1), ['https://plugins.morvane.example/weather']);
      assert.equal(await session.execute('return location.pathname;'), '/plugins/sandboxed');

      await inFrame('#plugin-docs');
      await session.waitFor('location.pathname === \'/docs\'');
    });

test('embedded frames and a script that leaves for another site open nothing', async () => {
  const visits = (await desktop.browserVisits()).length;
  await load('/plugins/embeds');
  await sleep(1500);
  assert.equal(await session.execute('return location.pathname;'), '/plugins/embeds');

  // The user's own click on a link to another site still reaches the browser, once.
  await load('/');
  await steps.click('#community');
  assert.deepEqual(
      await visitsSince(visits, 1), ['https://community.morvane.example/forum?topic=desktop']);
});
