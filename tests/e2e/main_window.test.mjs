// The real launcher binary, started by WebKitWebDriver: its main window, the page under
// its security policy, and the page bridge.

import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {Desktop, Session} from './harness.mjs';

let desktop;
let session;

before(async () => {
  desktop = await Desktop.start();
  session = await Session.start(desktop);
});

after(async () => {
  await session?.stop();
  await desktop?.stop();
});

test('the main window opens centred at 460x640 with its title', async () => {
  const rect = await session.windowRect();
  assert.equal(rect.width, 460);
  assert.equal(rect.height, 640);
  assert.equal(rect.x, (1280 - 460) / 2);
  assert.equal(rect.y, (1024 - 640) / 2);
  const page = await session.execute(
      'return [document.title, window.innerWidth, window.innerHeight, location.href];');
  assert.deepEqual(page, ['Morvane Desktop', 460, 640, 'morvane://localhost/index.html']);
});

test('the page renders under its policy: no eval, no inline script', async () => {
  await session.waitFor('document.getElementById(\'root\').childElementCount > 0');
  const evalError = await session.execute(
      'try { eval(\'1 + 1\'); return \'evaluated\'; } catch (e) { return e.name; }');
  assert.equal(evalError, 'EvalError');
  const inline = await session.executeAsync(`
    const script = document.createElement("script");
    script.textContent = "window.__inlineRan = true;";
    document.addEventListener("securitypolicyviolation",
      (e) => done({ ran: !!window.__inlineRan, directive: e.effectiveDirective }), { once: true });
    document.head.appendChild(script);`);
  assert.deepEqual(inline, {ran: false, directive: 'script-src-elem'});
});

test('the bridge is one frozen object with invoke and listen', async () => {
  const shape = await session.execute(`
    const ipc = window.__MORVANE_IPC__;
    const descriptor = Object.getOwnPropertyDescriptor(window, "__MORVANE_IPC__");
    return [Object.isFrozen(ipc), Object.keys(ipc).sort(), descriptor.writable,
            descriptor.configurable];`);
  assert.deepEqual(shape, [true, ['invoke', 'listen'], false, false]);
});

test('invoke round-trips through the dispatcher', async () => {
  assert.deepEqual(await session.invoke('get_telemetry'), {ok: false});
  const refused = await session.invoke('set_telemetry', {enabled: 'yes'});
  assert.match(refused.error, /^invalid args `enabled` for command `set_telemetry`: /);
});

test('an unknown command rejects with its name', async () => {
  assert.deepEqual(await session.invoke('nope'), {error: 'Command nope not found'});
  assert.deepEqual(await session.invoke('Status'), {error: 'Command Status not found'});
});

test('built-in shell commands: only the granted event group runs', async () => {
  assert.deepEqual(
      await session.invoke('plugin:window|set_size'), {error: 'window.set_size not allowed'});
  assert.deepEqual(await session.invoke('plugin:shell|spawn'), {error: 'shell.spawn not allowed'});
  assert.deepEqual(
      await session.invoke('plugin:window|title'),
      {error: 'window.title is not supported by this launcher'});
  const listened = await session.invoke('plugin:event|listen', {event: 'status', handler: 99});
  assert.deepEqual(listened, {ok: 99});
});

test('the main window keeps to the app\'s own origin', async () => {
  await session.execute(
      'location.href = \'https://example.org/\'; window.open(\'https://example.org/\');');
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(await session.execute('return location.href;'), 'morvane://localhost/index.html');
});
