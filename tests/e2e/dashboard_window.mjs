// What the dashboard window's tests share: the stand-in's server installed and running as
// mvctl leaves it, the WebDriver steps between windows, the user's clicks and keys as real
// input, and the dashboard opened from the control panel, signed in through the browser
// double. The launcher is the end-to-end one (its test-only commands give the real input).

import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {after, before} from 'node:test';

import {Desktop, e2eLauncherBinary, freePort, mvctlBinary, Session, until} from './harness.mjs';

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

// The steps between the control panel's window and the dashboard window (titled
// "Morvane"); `main` and `dashboard` are their WebDriver handles once the dashboard is open.
export function windowSteps(session) {
  const steps = {
    main: null,
    dashboard: null,
    handles: () => session.request('GET', '/window/handles'),
    switchTo: (handle) => session.request('POST', '/window', {handle}),
    go: (url) => session.request('POST', '/url', {url}),
    // A test-only command of the launcher (tests/e2e/e2e_launcher.cpp), asked through the
    // control panel's bridge; back in the dashboard window afterwards.
    async launcher(cmd, args) {
      await steps.switchTo(steps.main);
      const reply = await session.invoke(cmd, args);
      await steps.switchTo(steps.dashboard);
      assert.ok('ok' in reply, JSON.stringify(reply));
      return reply.ok;
    },
    // The middle of the first element the selector finds, scrolled into view, in the
    // dashboard's page or inside the page's frame that `frame` selects; the dashboard's top
    // page is the current context afterwards.
    async middleOf(selector, frame) {
      const middle = (script, ...args) => session.execute(
          `const element = document.querySelector(arguments[0]);
           element.scrollIntoView({block: 'center', inline: 'center'});
           const box = element.getBoundingClientRect();
           ${script}`,
          ...args);
      let offset = [0, 0];
      if (frame) {
        offset = await middle(
            'return [box.left + element.clientLeft, box.top + element.clientTop];', frame);
        const element =
            await session.request('POST', '/element', {using: 'css selector', value: frame});
        await session.request('POST', '/frame', {id: element});
      }
      const [x, y] =
          await middle('return [box.left + box.width / 2, box.top + box.height / 2];', selector);
      if (frame) await session.request('POST', '/frame/parent', {});
      return [offset[0] + x, offset[1] + y];
    },
    // A click of the user's pointer, as the desktop hands it to GTK, on the middle of the
    // first element the selector finds (inside the frame `frame` selects, if given).
    async click(selector, {frame} = {}) {
      const [x, y] = await steps.middleOf(selector, frame);
      assert.equal(await steps.launcher('e2e_press_button', {title: 'Morvane', x, y}), true);
    },
    // A key of the user's keyboard, by its GDK name, for the dashboard window.
    async key(name) {
      assert.equal(await steps.launcher('e2e_press_key', {title: 'Morvane', key: name}), true);
    },
    // Opens the dashboard from the control panel, switches to its window and waits for the
    // launcher sign-in page; gives the window's handle and the page's query.
    async openDashboard(mainHandle) {
      steps.main = mainHandle;
      await steps.switchTo(mainHandle);
      assert.deepEqual(await session.invoke('open_dashboard'), {ok: null});
      const all = await until('the dashboard window', async () => {
        const list = await steps.handles();
        return list.length === 2 ? list : null;
      });
      const handle = all.find((other) => other !== mainHandle);
      steps.dashboard = handle;
      await steps.switchTo(handle);
      await session.waitFor(
          'location.pathname === \'/auth/launcher\' && document.readyState === \'complete\'',
          30000);
      return {handle, search: await session.execute('return location.search;')};
    },
  };
  return steps;
}

// The stand-in's server running and the end-to-end launcher under WebDriver with its
// dashboard opened from the control panel: where the tests of the dashboard's content start.
export async function startDashboard(desktop) {
  const server = await startServer(desktop);
  const session = await Session.start(desktop, {binary: e2eLauncherBinary});
  const steps = windowSteps(session);
  await steps.openDashboard(await session.request('GET', '/window'));
  return {server, session, steps};
}

// A test file's dashboard: before its tests, a fresh desktop (readied by `prepare`) with the
// dashboard open, which `opened` gets (desktop, server, session and steps); after them,
// everything stopped.
export function dashboardForFile(opened, prepare = async () => {}) {
  const started = {};
  before(async () => {
    started.desktop = await Desktop.start();
    await prepare(started.desktop);
    Object.assign(started, await startDashboard(started.desktop));
    opened(started);
  });
  after(async () => {
    await started.session?.stop();
    started.server?.stop();
    await started.desktop?.stop();
  });
}
