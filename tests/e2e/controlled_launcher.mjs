// The end-to-end launcher started without WebDriver, reached through its control socket
// (MORVANE_E2E_CONTROL): for what WebDriver would change or end, a page's print (which WebKit
// leaves out under automation) and a page whose web process ends (which ends WebDriver's
// session). The same commands as through the page's bridge, one JSON line each way.

import assert from 'node:assert/strict';
import net from 'node:net';
import path from 'node:path';
import {after, before} from 'node:test';

import {startServer} from './dashboard_window.mjs';
import {Desktop, e2eLauncherBinary, until, within} from './harness.mjs';

export const panel = 'Morvane Desktop';
export const dashboard = 'Morvane';

export class ControlledLauncher {
  // Starts the launcher on the desktop and waits until its socket answers.
  static async start(desktop) {
    const launcher = new ControlledLauncher();
    launcher.socket = path.join(desktop.root, 'control.sock');
    launcher.process =
        desktop.startDirect(e2eLauncherBinary, {MORVANE_E2E_CONTROL: launcher.socket});
    await until('the control socket', () => launcher.control('e2e_main_window').catch(() => null));
    return launcher;
  }

  get pid() {
    return this.process.child.pid;
  }

  // One command; its answer, {ok} or {error}.
  control(cmd, args = {}) {
    return new Promise((resolve, reject) => {
      const socket = net.connect(this.socket);
      let text = '';
      socket.setEncoding('utf8');
      socket.on('connect', () => socket.write(JSON.stringify({cmd, args}) + '\n'));
      socket.on('data', (chunk) => (text += chunk));
      socket.on('end', () => resolve(JSON.parse(text)));
      socket.on('error', reject);
    });
  }

  // The result of a script in the page of the window with that title; null when there is
  // no such window or page.
  async evalIn(title, script) {
    return (await this.control('e2e_eval', {title, script})).ok;
  }

  waitIn(title, expression, timeoutMs = 20000) {
    return until(
        `${expression} in ${title}`, () => this.evalIn(title, `return (${expression});`),
        timeoutMs);
  }

  // The middle of the element the selector finds in the page of the window with that title
  // (inside the same-origin frame that `frame` selects, if given), in the window's
  // coordinates.
  middleOf(title, selector, {frame} = {}) {
    return this.evalIn(title, `
        const frame = ${JSON.stringify(frame ?? null)};
        let [left, top, root] = [0, 0, document];
        if (frame) {
          const element = document.querySelector(frame);
          const box = element.getBoundingClientRect();
          [left, top, root] = [box.left + element.clientLeft, box.top + element.clientTop,
                               element.contentDocument];
        }
        const box = root.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
        return [left + box.left + box.width / 2, top + box.top + box.height / 2];`);
  }

  // A click of the user's pointer at that point of the window, as the display delivers it.
  async pressAt(title, [x, y]) {
    assert.deepEqual(await this.control('e2e_press_button', {title, x, y}), {ok: true});
  }

  async stop() {
    await this.control('e2e_exit', {code: 0}).catch(() => {});
    await within(
        this.process.exited, 30000, 'the launcher to end', () => this.process.child.kill('SIGKILL'))
        .catch(() => {});
  }
}

// A test file's launcher without WebDriver, with the stand-in's server running and the
// dashboard open: before its tests, a fresh desktop, which `opened` gets (desktop, server
// and launcher); after them, everything stopped.
export function controlledDashboardForFile(opened) {
  const started = {};
  before(async () => {
    started.desktop = await Desktop.start();
    started.server = await startServer(started.desktop);
    started.launcher = await ControlledLauncher.start(started.desktop);
    assert.deepEqual(await started.launcher.control('open_dashboard'), {ok: null});
    await started.launcher.waitIn(
        dashboard, 'location.pathname === "/auth/launcher" && document.readyState === "complete"',
        30000);
    opened(started);
  });
  after(async () => {
    await started.launcher?.stop();
    started.server?.stop();
    await started.desktop?.stop();
  });
}
