// What the dashboard window's tests share: the stand-in's server installed and running as
// mvctl leaves it, the WebDriver steps between windows, and the dashboard opened from the
// control panel, signed in through the browser double.

import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';

import {freePort, mvctlBinary, until} from './harness.mjs';

export async function startServer(desktop) {
  const port = await freePort();
  const dir = desktop.instanceDir;
  const mvctl = (...args) => {
    const run = spawnSync(
        mvctlBinary, [...args, '--dir', dir, '--output', 'json'],
        {env: desktop.env({MVCTL_STANDIN_STEP_MS: '0'}), encoding: 'utf8'});
    assert.equal(run.status, 0, `mvctl ${args[0]}: ${run.stdout}${run.stderr}`);
  };
  mvctl('install', '--port', String(port));
  mvctl('start');
  return {base: `http://127.0.0.1:${port}`, dir, stop: () => mvctl('stop')};
}

export function windowSteps(session) {
  const steps = {
    handles: () => session.request('GET', '/window/handles'),
    switchTo: (handle) => session.request('POST', '/window', {handle}),
    go: (url) => session.request('POST', '/url', {url}),
    // A click of the user's pointer on the first element the selector finds.
    async click(selector) {
      const element =
          await session.request('POST', '/element', {using: 'css selector', value: selector});
      await session.request('POST', `/element/${Object.values(element)[0]}/click`, {});
    },
    // Opens the dashboard from the control panel, switches to its window and waits for the
    // launcher sign-in page; gives the window's handle and the page's query.
    async openDashboard(mainHandle) {
      await steps.switchTo(mainHandle);
      assert.deepEqual(await session.invoke('open_dashboard'), {ok: null});
      const all = await until('the dashboard window', async () => {
        const list = await steps.handles();
        return list.length === 2 ? list : null;
      });
      const handle = all.find((other) => other !== mainHandle);
      await steps.switchTo(handle);
      await session.waitFor(
          'location.pathname === \'/auth/launcher\' && document.readyState === \'complete\'',
          30000);
      return {handle, search: await session.execute('return location.search;')};
    },
  };
  return steps;
}
