// The dashboard window keeps what the server's pages carry in its place. Content the user
// did not write (a plugin's output in a sandboxed frame, embeds of other sites, a script
// that leaves on its own, files saved without asking) reaches neither the top page, nor
// the user's browser, nor the disk; what the user does with a click still works. The
// launcher's own folders, which hold the dashboard's cookies and cache, are private.

import assert from 'node:assert/strict';
import {chmod, mkdir, readdir, readFile, stat} from 'node:fs/promises';
import path from 'node:path';
import {test} from 'node:test';

import {dashboardForFile} from './dashboard_window.mjs';
import {sleep, until} from './harness.mjs';

let desktop;
let session;
let server;
let steps;

const launcherDirs = () =>
    [path.join(desktop.data, 'app.morvane.desktop'),
     path.join(desktop.data, 'app.morvane.desktop', 'webview'),
     path.join(desktop.cache, 'app.morvane.desktop'),
     path.join(desktop.cache, 'app.morvane.desktop', 'webview'),
     path.join(desktop.config, 'app.morvane.desktop'),
];

const launcher = (cmd, args) => steps.launcher(cmd, args);

const dialogs = () => launcher('e2e_dialogs');
const answer = (kind, button, file) =>
    launcher('e2e_answer_dialog', {kind, button, path: file ?? ''});

// The dialogs on screen, once `probe` accepts them; a time-out names the last ones seen.
async function dialogsWhen(what, probe) {
  let open = [];
  try {
    return await until(what, async () => probe(open = await dialogs()) ? open : null);
  } catch (error) {
    error.message += `: ${JSON.stringify(open)}`;
    throw error;
  }
}

async function load(pathname) {
  await steps.go(server.base + pathname);
  await session.waitFor('document.readyState === \'complete\'');
}

// The save dialog that `what` brought up, the only one even a moment later, suggesting
// `name`: saved as `file`, which then starts with `text`.
async function saveThroughDialog(what, name, file, text) {
  const [chooser] = await dialogsWhen(`the save dialog of ${what}`, (open) => open.length > 0);
  assert.equal(chooser.name, name, what);
  await sleep(1000);
  assert.equal((await dialogs()).length, 1, what);
  assert.equal(await answer('file-chooser', 'accept', file), true);
  await until(
      `the file of ${what}`,
      async () => (await readFile(file, 'utf8').catch(() => '')).startsWith(text));
  await dialogsWhen('the dialog to close', (open) => open.length === 0);
}

// Every file under the desktop's directories with one of these names.
async function filesNamed(names) {
  const entries = await readdir(desktop.root, {recursive: true, withFileTypes: true});
  return entries.filter((entry) => entry.isFile() && names.includes(entry.name))
      .map((entry) => path.join(entry.parentPath, entry.name));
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

// Opens the page's context menu on the first element the selector finds, with a press of
// the user's right button on its middle; gives the menu's items once it is open.
async function contextMenuOn(selector) {
  const [x, y] = await steps.middleOf(selector);
  assert.equal(await launcher('e2e_press_button', {title: 'Morvane', x, y, button: 'right'}), true);
  return until('the context menu', () => launcher('e2e_context_menu'));
}

const pick = async (label) => assert.equal(await launcher('e2e_pick_menu_item', {label}), true);

dashboardForFile((opened) => ({desktop, server, session, steps} = opened), async (started) => {
  desktop = started;
  // Folders that an earlier launcher left with wider modes.
  for (const dir of [launcherDirs()[1], launcherDirs()[4]]) {
    await mkdir(dir, {recursive: true});
    await chmod(dir, 0o755);
    await chmod(path.dirname(dir), 0o755);
  }
});

test('the launcher\'s own folders are private, also those an earlier run left open', async () => {
  const modes = {};
  const expected = {};
  for (const dir of launcherDirs()) {
    const name = path.relative(desktop.root, dir);
    modes[name] = ((await stat(dir)).mode & 0o777).toString(8);
    expected[name] = '700';
  }
  assert.deepEqual(modes, expected);
});

test(
    'a sandboxed frame\'s new-tab links and pop-ups keep its sandbox: nothing they open runs ' +
        'as the dashboard or replaces its page; its site link goes to the browser once',
    async () => {
      await load('/plugins/sandboxed');
      const visits = (await desktop.browserVisits()).length;
      for (const selector of ['#escape', '#plugin-docs', '#stage2', '#open-stage2', '#open-data']) {
        await steps.click(selector, {frame: '#plugin'});
        await sleep(1000);
        assert.deepEqual(
            await session.execute(
                'return [location.href, document.cookie, localStorage.getItem(\'stage2\')];'),
            [`${server.base}/plugins/sandboxed`, 'plugin-note=private', null], selector);
      }
      assert.equal((await desktop.browserVisits()).length, visits);

      await steps.click('#plugin-site', {frame: '#plugin'});
      assert.deepEqual(await visitsSince(visits, 1), ['https://plugins.morvane.example/weather']);
      assert.equal(await session.execute('return location.pathname;'), '/plugins/sandboxed');
    });

// Each case gives an input (or none) and how many pages outside it opens, at most.
async function expectOpens(cases) {
  for (const {input, give, opens} of cases) {
    const before = (await desktop.browserVisits()).length;
    await give();
    if (opens > 0) {
      await until(input, async () => (await desktop.browserVisits()).length >= before + opens);
    }
    // The page's timer and any stragglers.
    await sleep(1500);
    const visits = (await desktop.browserVisits()).slice(before);
    assert.equal(visits.length, opens, `${input}: ${JSON.stringify(visits)}`);
  }
}

test(
    'one input of the user opens at most one page outside, however many the page asks for; ' +
        'a script\'s click, Escape and a bare modifier open none',
    async () => {
      await load('/plugins/opens');
      await expectOpens([
        {
          input: 'a script\'s click',
          give: () => session.execute('document.getElementById(\'open-many\').click();'),
          opens: 0
        },
        {input: 'a click', give: () => steps.click('#open-many'), opens: 1},
        {input: 'a second click', give: () => steps.click('#open-many'), opens: 1},
        {
          input: 'a click that opens through a fresh frame',
          give: () => steps.click('#frame-opens'),
          opens: 1
        },
        {
          input: 'a click that inserts frames of another site',
          give: () => steps.click('#insert-frames'),
          opens: 1
        },
        {input: 'Escape', give: () => steps.key('Escape'), opens: 0},
        {input: 'a bare Shift', give: () => steps.key('Shift_L'), opens: 0},
        {input: 'a letter key', give: () => steps.key('a'), opens: 1},
      ]);
    });

test(
    'a click that bought nothing is no gesture seconds later: Escape and a bare Shift then ' +
        'open nothing, a letter key opens one',
    async () => {
      // A click on plain text (it focuses the window, or starts a selection), then, some
      // seconds later, keys whose handler opens pages outside.
      const clickOnText = {input: 'a click on plain text', give: () => steps.click('h1'), opens: 0};
      const later = (input, key) => ({
        input: `${input} six seconds later`,
        give: async () => {
          await sleep(6000);
          await steps.key(key);
        },
        opens: 0,
      });
      await load('/plugins/opens');
      await expectOpens([
        clickOnText,
        later('Escape', 'Escape'),
        {input: 'a bare Shift', give: () => steps.key('Shift_L'), opens: 0},
        {input: 'a letter key', give: () => steps.key('a'), opens: 1},
      ]);
      await load('/plugins/opens');
      await expectOpens([clickOnText, later('a bare Shift', 'Shift_L')]);
    });

test(
    'new-tab links to documents the page made itself (blob:, data:) open nothing and leave ' +
        'the page in place',
    async () => {
      await load('/plugins/documents');
      const visits = (await desktop.browserVisits()).length;
      for (const selector of ['#blob-document', '#data-document']) {
        await steps.click(selector);
        await sleep(1000);
        assert.deepEqual(
            await session.execute(
                'return [location.href, document.querySelector(\'h1\').textContent];'),
            [`${server.base}/plugins/documents`, 'Documents'], selector);
      }
      assert.equal((await desktop.browserVisits()).length, visits);
      assert.equal((await steps.handles()).length, 2);
    });

test('embedded frames and a script that leaves for another site open nothing', async () => {
  const visits = (await desktop.browserVisits()).length;
  await load('/plugins/embeds');
  await session.waitFor('window.__left === true');
  await sleep(1000);
  assert.equal(await session.execute('return location.pathname;'), '/plugins/embeds');

  // The user's own click on a link to another site still reaches the browser, once.
  await load('/');
  await steps.click('#community');
  assert.deepEqual(
      await visitsSince(visits, 1), ['https://community.morvane.example/forum?topic=desktop']);
});

test('downloads that the page starts by itself are cancelled and write nothing', async () => {
  await load('/downloads?unasked');
  await session.waitFor('window.__left === true');
  await sleep(1000);
  assert.deepEqual(await dialogs(), []);
  assert.deepEqual(await filesNamed(['evil.desktop', 'export.csv']), []);
  assert.equal(await session.execute('return location.pathname;'), '/downloads');
});

test(
    'a context menu opened on a link is no ask for its download: the page that starts it ' +
        'by itself is still cancelled',
    async () => {
      await load('/downloads');
      assert.ok((await contextMenuOn('#export')).includes('Download Linked File'));
      await pick('Copy Link Location');
      await until('the menu to close', async () => await launcher('e2e_context_menu') === null);

      // The page then starts the same download by itself.
      await load('/downloads?unasked');
      await session.waitFor('window.__left === true');
      await sleep(1000);
      assert.deepEqual(await dialogs(), []);
      assert.deepEqual(await filesNamed(['evil.desktop', 'export.csv']), []);
    });

test(
    'a download the user starts is saved where they choose, and replaces a file only when ' +
        'they confirm',
    async () => {
      const saved = path.join(desktop.root, 'saved');
      await mkdir(saved);
      const report = path.join(saved, 'report.txt');
      await load('/downloads');

      await steps.click('#save-report');
      const [chooser] = await dialogsWhen('the save dialog', (open) => open.length === 1);
      // It opens in the home folder, as the desktop names no download folder.
      assert.deepEqual(chooser, {
        title: 'Save File',
        name: 'report.txt',
        folder: desktop.home,
        kind: 'file-chooser',
        overwrite_confirmation: true,
      });
      assert.equal(await answer('file-chooser', 'accept', report), true);
      await until(
          'the report',
          async () => (await readFile(report, 'utf8').catch(() => '')) === 'report 1\n');
      await dialogsWhen('the dialog to close', (open) => open.length === 0);

      // Saved again under the same name: the chooser asks before it replaces the file.
      await steps.click('#save-report');
      await dialogsWhen('the save dialog', (open) => open.length === 1);
      await answer('file-chooser', 'accept', report);
      const asked = await dialogsWhen('the overwrite question', (open) => open.length === 2);
      assert.match(
          asked.find((dialog) => dialog.kind === 'message').text, /report\.txt.* already exists/);
      await answer('message', 'cancel');
      await dialogsWhen('the question to close', (open) => open.length === 1);
      await answer('file-chooser', 'cancel');
      await dialogsWhen('the save dialog to close', (open) => open.length === 0);
      await sleep(500);
      assert.equal(await readFile(report, 'utf8'), 'report 1\n');

      await steps.click('#save-report');
      await dialogsWhen('the save dialog', (open) => open.length === 1);
      await answer('file-chooser', 'accept', report);
      await dialogsWhen('the overwrite question', (open) => open.length === 2);
      await answer('message', 'accept');
      // The file is briefly absent while WebKit replaces it.
      await until(
          'the replaced report',
          async () => (await readFile(report, 'utf8').catch(() => '')) === 'report 3\n');
    });

test(
    'an attachment the user asks for is saved where they choose; cancelled, it writes nothing',
    async () => {
      const exported = path.join(desktop.root, 'saved', 'export.csv');
      await load('/downloads');

      await steps.click('#export');
      const [chooser] = await dialogsWhen('the save dialog', (open) => open.length === 1);
      assert.equal(chooser.name, 'export.csv');
      await answer('file-chooser', 'cancel');
      await dialogsWhen('the save dialog to close', (open) => open.length === 0);
      await sleep(500);
      assert.deepEqual(await filesNamed(['export.csv']), []);

      // Behind the server's redirect, it is still the user's.
      await steps.click('#export-latest');
      await dialogsWhen('the save dialog', (open) => open.length === 1);
      await answer('file-chooser', 'accept', exported);
      await until(
          'the export',
          async () =>
              (await readFile(exported, 'utf8').catch(() => '')) === 'name,value\nexample,1\n');
      assert.equal(await session.execute('return location.pathname;'), '/downloads');
    });

test(
    'what the user\'s click started follows through however long the server takes: an ' +
        'export built for seven seconds asks where to save it once, also after a click ' +
        'elsewhere meanwhile, and a report the server sends to another site after six seconds ' +
        'reaches the browser once',
    async () => {
      await load('/downloads');
      await steps.click('#export-built');
      await sleep(2000);
      await steps.click('h1');
      const [chooser] = await dialogsWhen('the save dialog', (open) => open.length > 0);
      assert.equal(chooser.name, 'built.csv');
      await sleep(1000);
      assert.equal((await dialogs()).length, 1);
      await answer('file-chooser', 'cancel');
      await dialogsWhen('the save dialog to close', (open) => open.length === 0);

      const visits = (await desktop.browserVisits()).length;
      await steps.click('#shared-report');
      assert.deepEqual(await visitsSince(visits, 1), ['https://reports.morvane.example/shared']);
      assert.equal(await session.execute('return location.pathname;'), '/downloads');
    });

test(
    'a download link that also names a new tab saves on the user\'s click, whether it ' +
        'names the server\'s file, a document made in the page, or one written into its address',
    async () => {
      const saved = path.join(desktop.root, 'saved');
      await mkdir(saved, {recursive: true});
      const cases = [
        {on: '#save-report-tab', name: 'report.csv', text: 'name,value\nreport,1\n'},
        {on: '#export-tab', name: 'export.csv', text: 'name,value\nexample,1\n'},
        {on: '#data-tab', name: 'data.csv', text: 'name,value\ndata,1\n'},
      ];
      await load('/downloads');
      for (const {on, name, text} of cases) {
        await steps.click(on);
        await saveThroughDialog(on, name, path.join(saved, `tab-${name}`), text);
      }
      assert.equal(await session.execute('return location.pathname;'), '/downloads');
      assert.equal((await steps.handles()).length, 2);
    });

test(
    'one click that exports eight parts at once asks once; cancelled, nothing is written',
    async () => {
      const saved = await filesNamed(['export.csv']);
      await load('/downloads');
      await steps.click('#export-parts');
      await dialogsWhen('the save dialog', (open) => open.length > 0);
      await sleep(1500);
      const open = await dialogs();
      assert.equal(open.length, 1, JSON.stringify(open));
      await answer('file-chooser', 'cancel');
      await dialogsWhen('the save dialog to close', (open) => open.length === 0);
      await sleep(500);
      assert.deepEqual(await filesNamed(['export.csv']), saved);
    });

test(
    'a page the user opened, fetched again by itself as a download, asks nothing and ' +
        'writes nothing',
    async () => {
      await load('/downloads');
      await steps.click('#summary');
      await session.waitFor(
          'location.pathname === \'/downloads/summary\' && window.__left === true');
      await sleep(1000);
      assert.deepEqual(await dialogs(), []);
      assert.deepEqual(await filesNamed(['summary.csv']), []);
    });

test(
    'a download item the user picks in the context menu asks where to save, however long ' +
        'the menu was open',
    async () => {
      const saved = path.join(desktop.root, 'saved');
      await mkdir(saved, {recursive: true});
      const cases = [
        {on: '#export', item: 'Download Linked File', name: 'export.csv', text: 'name,value\n'},
        {on: '#chart', item: 'Save Image As', name: 'chart.svg', text: '<svg '},
        {
          on: '#export',
          item: 'Download Linked File',
          name: 'export.csv',
          text: 'name,value\n',
          read: 6000,
        },
      ];
      for (const [index, {on, item, name, text, read}] of cases.entries()) {
        await load('/downloads');
        assert.ok((await contextMenuOn(on)).includes(item), item);
        // The user reads the menu for a while.
        if (read) await sleep(read);
        await pick(item);
        await saveThroughDialog(item, name, path.join(saved, `menu-${index}-${name}`), text);
      }

      // Each pick counts once: the page that starts the same download by itself afterwards is
      // still cancelled.
      await load('/downloads?unasked');
      await session.waitFor('window.__left === true');
      await sleep(1000);
      assert.deepEqual(await dialogs(), []);
    });
