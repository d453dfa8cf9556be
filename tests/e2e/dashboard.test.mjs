// The dashboard window on the real launcher, with the mvctl stand-in's local server as
// the Morvane server and the desktop's browser double as the user's browser: the account
// sign-in hand-off, the navigation guard and the initialization script in the real
// webview, and a dashboard page that has no way to the launcher's commands.

import assert from 'node:assert/strict';
import {stat} from 'node:fs/promises';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {startServer, windowSteps} from './dashboard_window.mjs';
import {appVersion, Desktop, e2eLauncherBinary, Session, sleep, until} from './harness.mjs';

let desktop;
let session;
let server;
let mainHandle;
let dashboardHandle;
let steps;

// Opens the dashboard from the control panel and switches to its window.
async function openDashboard() {
  const opened = await steps.openDashboard(mainHandle);
  dashboardHandle = opened.handle;
  return opened.search;
}

const handles = () => steps.handles();
const switchTo = (handle) => steps.switchTo(handle);
const go = (url) => steps.go(url);
const click = (selector) => steps.click(selector);

// The "desktop-login" events the control panel has heard so far.
async function loginEvents() {
  await switchTo(mainHandle);
  const events = await session.execute('return window.__logins;');
  await switchTo(dashboardHandle);
  return events;
}

async function pageState() {
  return session.execute(`return {
    path: location.pathname, account: document.getElementById("account")?.textContent };`);
}

const handoffPage = () =>
    new RegExp(`^${server.base.replaceAll('.', '\\.')}/account/authorize\\?handoff=[0-9a-f]{32}$`);

// Since `before` browser visits and `eventsBefore` sign-in events: the browser got the
// server's hand-off page once, and the control panel heard the hand-off wait and end.
async function assertOneHandOff(before, eventsBefore) {
  const visits = (await desktop.browserVisits()).slice(before);
  assert.equal(visits.length, 1, JSON.stringify(visits));
  assert.match(visits[0], handoffPage());
  assert.deepEqual(
      (await loginEvents()).slice(eventsBefore),
      [{error: null, phase: 'waiting'}, {error: null, phase: 'done'}]);
}

// Loads the dashboard's start page and clicks `selector` as the user does, which leads to a
// sign-in that the launcher hands off; waits until the window is back on /auth/launcher.
// Gives the browser visits and the sign-in events there were before the click.
async function signInByClick(selector) {
  await go(`${server.base}/`);
  const before = [(await desktop.browserVisits()).length, (await loginEvents()).length];
  await click(selector);
  await session.waitFor(
      'location.pathname === \'/auth/launcher\' && document.readyState === \'complete\'',
      40000);
  return before;
}

before(async () => {
  desktop = await Desktop.start();
  server = await startServer(desktop);
  session = await Session.start(desktop, {binary: e2eLauncherBinary});
  steps = windowSteps(session);
  mainHandle = await session.request('GET', '/window');
  const listening = await session.executeAsync(`
    window.__logins = [];
    window.__MORVANE_IPC__.listen("desktop-login", (payload) => window.__logins.push(payload))
      .then(() => done(true), (error) => done(error));`);
  assert.equal(listening, true);
});

after(async () => {
  await session?.stop();
  server?.stop();
  await desktop?.stop();
});

test(
    'the dashboard opens signed in at the launcher URL, with the launcher\'s frozen description',
    async () => {
      const search = await openDashboard();
      assert.match(search, /^\?code=[0-9a-f]{32}$/);

      // The browser was sent to the server's account page once, and the user signed in there.
      const visits = await desktop.browserVisits();
      assert.equal(visits.length, 1);
      assert.match(visits[0], handoffPage());
      assert.deepEqual(
          await loginEvents(), [{error: null, phase: 'waiting'}, {error: null, phase: 'done'}]);

      const page = await session.execute(`
    "use strict";
    const info = window.__MORVANE_DESKTOP__;
    const attempt = (change) => { try { change(); return "changed"; } catch (error) { return error.name; } };
    return {
      origin: location.origin,
      account: document.getElementById("account").textContent,
      seenByThePage: document.getElementById("desktop").textContent,
      info: JSON.stringify(info),
      frozen: Object.isFrozen(info),
      change: attempt(() => { info.version = "9.9.9"; }),
      add: attempt(() => { info.extra = 1; }),
    };`);
      assert.deepEqual(page, {
        origin: server.base,
        account: 'Signed in',
        seenByThePage: `Opened in Morvane Desktop ${appVersion}.`,
        info: JSON.stringify({version: appVersion}),
        frozen: true,
        change: 'TypeError',
        add: 'TypeError',
      });
      assert.deepEqual(
          await session.windowRect(), {x: 0, y: (1024 - 820) / 2, width: 1280, height: 820});
      const shrunk = await session.request('POST', '/window/rect', {width: 500, height: 400});
      assert.deepEqual([shrunk.width, shrunk.height], [900, 600]);

      // The session and the launcher key are kept private.
      const session_file = path.join(desktop.config, 'app.morvane.desktop', 'account-session.json');
      assert.equal((await stat(session_file)).mode & 0o777, 0o600);
      assert.equal(
          (await stat(path.join(server.dir, 'data', 'desktop-launcher.key'))).mode & 0o777, 0o600);

      // Asked again, the open window is brought forward as it is.
      await switchTo(mainHandle);
      assert.deepEqual(await session.invoke('open_dashboard'), {ok: null});
      await sleep(300);
      assert.equal((await handles()).length, 2);
      await switchTo(dashboardHandle);
      assert.equal(await session.execute('return location.search;'), search);
    });

test(
    'a new-tab link and a pop-up of the server\'s own pages load in the dashboard window',
    async () => {
      await go(`${server.base}/`);
      // Runs after the launcher's capture listener: shows whether it took the click over.
      await session.execute(`document.addEventListener("click",
    (event) => sessionStorage.setItem("prevented", String(event.defaultPrevented)));`);
      await click('#docs');
      await session.waitFor(
          'location.pathname === \'/docs\' && document.readyState === \'complete\'');
      assert.equal(await session.execute('return sessionStorage.getItem(\'prevented\');'), 'true');

      await go(`${server.base}/`);
      await click('#open-docs');
      await session.waitFor(
          'location.pathname === \'/docs\' && document.readyState === \'complete\'');
      assert.deepEqual((await handles()).sort(), [mainHandle, dashboardHandle].sort());
    });

test(
    'links and pop-ups to other sites and mail links go to the system browser; the window stays',
    async () => {
      await go(`${server.base}/`);
      const before = (await desktop.browserVisits()).length;
      await click('#community');
      await click('#support-mail');
      await click('#open-help');
      const opened = await until('the browser to get three addresses', async () => {
        const visits = (await desktop.browserVisits()).slice(before);
        return visits.length >= 3 ? visits : null;
      });
      assert.deepEqual(opened.sort(), [
        'https://community.morvane.example/forum?topic=desktop',
        'https://help.morvane.example/getting-started',
        'mailto:support@morvane.example?subject=Desktop',
      ]);
      // window.open of another origin gives the page no window.
      assert.equal(await session.execute('return window.__opened;'), null);
      assert.deepEqual(await pageState(), {path: '/', account: 'Signed in'});
      assert.equal((await handles()).length, 2);
    });

test(
    'the page\'s own sign-in is replaced by the launcher\'s hand-off, which lands on /auth/launcher',
    async () => {
      const before = await signInByClick('#sign-in');
      assert.match(await session.execute('return location.search;'), /^\?code=[0-9a-f]{32}$/);
      assert.deepEqual(await pageState(), {path: '/auth/launcher', account: 'Signed in'});

      // The browser got the server's hand-off page, never the page's own account address.
      await assertOneHandOff(...before);
    });

test(
    'a sign-in that the page or the server starts without the user\'s click asks nothing; ' +
        'the user\'s click on the server\'s sign-in is handed off once',
    async () => {
      await go(`${server.base}/`);
      const before = (await desktop.browserVisits()).length;
      const eventsBefore = (await loginEvents()).length;
      // A frame without any rights heads for the page's sign-in, and the page's script for
      // the server's, which redirects there.
      await session.execute(`
    const frame = document.createElement("iframe");
    frame.sandbox = "";
    frame.src = document.getElementById("sign-in").href;
    document.body.append(frame);
    setTimeout(() => { location.href = "/auth/tarsel/login"; }, 300);`);
      await sleep(2500);
      assert.equal(await session.execute('return location.pathname;'), '/');
      assert.deepEqual((await desktop.browserVisits()).slice(before), []);
      assert.deepEqual((await loginEvents()).slice(eventsBefore), []);

      await click('#server-sign-in');
      await session.waitFor(
          'location.pathname === \'/auth/launcher\' && document.readyState === \'complete\'',
          30000);
      await assertOneHandOff(before, eventsBefore);
    });

test(
    'the user\'s click on a server sign-in that takes six seconds to answer is handed off once',
    async () => {
      await assertOneHandOff(...await signInByClick('#slow-server-sign-in'));
    });

test('the dashboard page has no bridge and reaches none of the launcher\'s commands', async () => {
  await go(`${server.base}/`);
  const reach = await session.executeAsync(`
    const handlers = window.webkit && window.webkit.messageHandlers;
    const out = { bridge: typeof window.__MORVANE_IPC__, handler: typeof (handlers && handlers.morvaneIpc) };
    try {
      handlers.morvaneIpc.postMessage(JSON.stringify({ cmd: "save_settings", args: {} }));
      out.posted = "sent";
    } catch (error) {
      out.posted = error.name;
    }
    fetch("morvane://localhost/index.html").then(() => "loaded", (error) => error.name)
      .then((fetched) => done({ ...out, fetched }));`);
  assert.deepEqual(
      reach,
      {bridge: 'undefined', handler: 'undefined', posted: 'TypeError', fetched: 'TypeError'});

  // Navigating to the control panel's page is refused and opens nothing.
  const before = (await desktop.browserVisits()).length;
  await session.execute('location.href = \'morvane://localhost/index.html\';');
  await sleep(500);
  assert.equal(await session.execute('return location.href;'), `${server.base}/`);
  assert.equal((await desktop.browserVisits()).length, before);

  // The control panel still reaches its commands.
  await switchTo(mainHandle);
  assert.deepEqual(await session.invoke('get_telemetry'), {ok: false});
  await switchTo(dashboardHandle);
});

test(
    'closed and opened again, the dashboard signs in with the stored session, without the browser',
    async () => {
      const visits = (await desktop.browserVisits()).length;
      const events = (await loginEvents()).length;
      await session.request('DELETE', '/window');
      await switchTo(mainHandle);
      await until('the dashboard window to close', async () => (await handles()).length === 1);

      const search = await openDashboard();
      assert.match(search, /^\?code=[0-9a-f]{32}$/);
      assert.deepEqual(await pageState(), {path: '/auth/launcher', account: 'Signed in'});
      assert.equal((await desktop.browserVisits()).length, visits);
      assert.equal((await loginEvents()).length, events);
    });
