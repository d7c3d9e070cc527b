// The fake WebView2 runtime's own test: its test host (tests/support/win32/fake_webview2_host_main.cpp) loads the
// fake under Wine on a private X display, and each road of the control channel is driven and checked. The client's
// own tests drive the same channel; this one shows the fake itself working.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const sourceDir = process.env.PELORANT_SOURCE_DIR || path.resolve(import.meta.dirname, '../../..');
const buildDir = process.env.PELORANT_WINDOWS_BUILD_DIR || path.join(sourceDir, 'build-windows');
const fakeDir = path.join(buildDir, 'fake-webview2');
const wine = ['/usr/lib/wine/wine64', '/usr/bin/wine64'].find((file) => fs.existsSync(file));

async function waitFor(check, what, timeout = 60000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Xvfb on a display number of its own choosing.
async function startDisplay() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'pelorant-fake-xvfb-'));
  const file = path.join(folder, 'display');
  const fd = fs.openSync(file, 'w');
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1024x768x24', '-nolisten', 'tcp'],
                     { stdio: ['ignore', 'ignore', 'ignore', fd], detached: true });
  fs.closeSync(fd);
  const number = await waitFor(() => fs.readFileSync(file, 'utf8').trim(), 'Xvfb');
  fs.rmSync(folder, { recursive: true, force: true });
  return { display: `:${number}`, stop: () => { try { process.kill(-xvfb.pid, 'SIGKILL'); } catch { /* gone */ } } };
}

const wineEnv = {
  WINEPREFIX: path.join(buildDir, 'wine-fake-webview2'),
  WINEARCH: 'win64',
  WINEDEBUG: '-all',
  WINEDLLOVERRIDES: 'mscoree=;mshtml=',
};

// The first start of a prefix sets it up, which takes a while: it happens once, before the host's starts, on the
// display the host will use (the prefix's desktop process stays on the display it was started with).
function preparePrefix(display) {
  return new Promise((resolve, reject) => {
    const boot = spawn(wine, ['wineboot', '--init'], { env: { ...process.env, ...wineEnv, DISPLAY: display }, stdio: 'ignore' });
    boot.once('error', reject);
    boot.once('exit', (code) => (code === 0 ? resolve() : reject(new Error(`wineboot exited with ${code}`))));
  });
}

// One start of the host with the fake beside it, and the control channel the fake connects to.
async function startHost(display, extraEnv = {}) {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const env = {
    ...process.env,
    ...wineEnv,
    DISPLAY: display,
    PELORANT_FAKE_WEBVIEW2_PORT: String(server.address().port),
    ...extraEnv,
  };
  const child = spawn(wine, [path.join(fakeDir, 'fake_webview2_host.exe')], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  child.stdout.resume();
  const exited = new Promise((resolve) => child.once('exit', (code) => resolve(code)));
  const socket = await Promise.race([
    new Promise((resolve) => server.once('connection', resolve)),
    exited.then((code) => { throw new Error(`host exited (${code}) before connecting: ${stderr}`); }),
  ]);
  server.close();
  const records = [];
  const replies = new Map();
  let pending = '';
  socket.setEncoding('utf8');
  socket.on('data', (chunk) => {
    pending += chunk;
    for (let end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
      if (process.env.PELORANT_FAKE_TEST_LOG) process.stderr.write(`${pending.slice(0, end)}\n`);
      const message = JSON.parse(pending.slice(0, end));
      pending = pending.slice(end + 1);
      if (message.type === 'reply') replies.get(message.id)?.(message);
      else records.push(message);
    }
  });
  let lastId = 0;
  return {
    records,
    exited,
    get stderr() { return stderr; },
    command(what, fields = {}) {
      const id = ++lastId;
      const reply = new Promise((resolve) => replies.set(id, resolve));
      socket.write(`${JSON.stringify({ id, do: what, ...fields })}\n`);
      return Promise.race([reply, new Promise((_, reject) => setTimeout(
        () => reject(new Error(`no reply to ${what}`)), 30000))]);
    },
    // The first record of the kind (from `from` on) that passes the check.
    record(what, check = () => true, from = 0) {
      return waitFor(() => records.slice(from).find((r) => r.what === what && check(r)), `a ${what} record`);
    },
    kill() { child.kill('SIGKILL'); },
  };
}

const decode = (base64) => Buffer.from(base64, 'base64').toString('utf8');

test('the fake runtime under its test host', { skip: !wine && 'wine64 is missing', timeout: 550000 }, async (t) => {
  const { display, stop } = await startDisplay();
  t.after(stop);
  await preparePrefix(display);

  await t.test('start-up: the host\'s requests are recorded and its own start page is answered', async (st) => {
    const host = await startHost(display);
    st.after(() => host.kill());
    const hello = await host.record('hello');
    assert.ok(hello.pid > 0);
    assert.match(hello.user_data_folder, /user-data$/);
    assert.deepEqual(hello.custom_schemes, []);
    await host.record('controller', (r) => r.parent_hwnd > 0);
    await host.record('settings', (r) => r.AreDevToolsEnabled === false && r.AreBrowserAcceleratorKeysEnabled === false);
    await host.record('resource_filter', (r) => r.pattern === 'pelorant://*' && r.context === 'ALL');
    await host.record('script_added', (r) => r.id === '1' && r.script === 'window.hosted = true;');
    await host.record('bounds', (r) => r.right > 0 && r.bottom > 0);
    await host.record('focus', (r) => r.reason === 'PROGRAMMATIC');
    const start = 'pelorant://pelorant.invalid/index.html';
    await host.record('navigate', (r) => r.url === start);
    const starting = await host.record('navigation_starting', (r) => r.url === start);
    assert.equal(starting.cancelled, false);
    const answer = await host.record('resource_answer', (r) => r.url === start);
    assert.equal(answer.status, 200);
    assert.equal(answer.reason, 'OK');
    assert.deepEqual(answer.headers, { 'Content-Type': 'text/html', 'X-Test': 'one' });
    assert.equal(decode(answer.body_base64), `answer for ${start}`);
    assert.deepEqual((await host.record('document_created', (r) => r.id === starting.id)).scripts, ['1']);
    const completed = await host.record('navigation_completed', (r) => r.id === starting.id);
    assert.equal(completed.success, true);

    await st.test('web messages reach the host, whose replies are recorded', async () => {
      assert.deepEqual((await host.command('web_message', { text: 'hi' })).delivered, true);
      await host.record('post_message', (r) => r.text === `echo hi from ${start}`);
      await host.command('web_message', { text: 'there', source: 'https://elsewhere.example/' });
      await host.record('post_message', (r) => r.text === 'echo there from https://elsewhere.example/');
      await host.command('web_message', { json: { a: [1, 'two'] } });
      await host.record('post_message_json', (r) => JSON.stringify(JSON.parse(r.json)) === '{"a":[1,"two"]}');
    });

    await st.test('navigations from the page: completed, cancelled by the host, failed', async () => {
      const page = await host.command('navigate', { url: 'pelorant://pelorant.invalid/next.html' });
      assert.deepEqual([page.ok, page.cancelled, page.source], [true, false, 'pelorant://pelorant.invalid/next.html']);
      const cancelled = await host.command('navigate', { url: 'https://cancel.example/' });
      assert.deepEqual([cancelled.cancelled, cancelled.source], [true, 'pelorant://pelorant.invalid/next.html']);
      await host.record('navigation_completed',
        (r) => r.url === 'https://cancel.example/' && !r.success && r.error === 'OPERATION_CANCELED');
      const failed = await host.command('navigate', { url: 'https://down.example/', fail: 'CONNECTION_REFUSED' });
      assert.deepEqual([failed.ok, failed.error], [false, 'no such web error status: CONNECTION_REFUSED']);
      await host.command('navigate', { url: 'https://down.example/', fail: 'CANNOT_CONNECT' });
      await host.record('navigation_completed', (r) => r.url === 'https://down.example/' && r.error === 'CANNOT_CONNECT');
    });

    await st.test('resource requests: answered at once, through a deferral, or not filtered', async () => {
      const now = await host.command('resource', { url: 'pelorant://pelorant.invalid/app.js', context: 'SCRIPT' });
      assert.deepEqual([now.matched, now.handled, decode(now.body_base64)],
                       [true, true, 'answer for pelorant://pelorant.invalid/app.js']);
      const later = await host.command('resource', { url: 'pelorant://pelorant.invalid/later.css' });
      assert.deepEqual([later.handled, later.status, decode(later.body_base64)],
                       [true, 200, 'answer for pelorant://pelorant.invalid/later.css']);
      const outside = await host.command('resource', { url: 'https://example.com/' });
      assert.deepEqual([outside.matched, outside.handled], [false, false]);
    });

    await st.test('new windows and keys', async () => {
      assert.deepEqual((await host.command('new_window', { url: 'https://popup.example/' })).handled, true);
      const state = await host.command('window_state');
      assert.equal(state.title, 'script 1');
      assert.equal(state.focus_class, 'PelorantFakeWebView2');
      const keys = [[{ vk: 0x7a }, true], [{ vk: 0x51, ctrl: true, shift: true }, true], [{ vk: 0x51, ctrl: true }, false],
                    [{ vk: 0x51, ctrl: true, shift: true, kind: 'KEY_UP' }, true]];
      for (const [key, handled] of keys) {
        assert.equal((await host.command('accelerator_key', key)).handled, handled, JSON.stringify(key));
      }
      // A real key press reaches the focused page window, which raises the event as the browser does.
      assert.equal((await host.command('send_input', { keys: [{ vk: 0x7a }, { vk: 0x7a, up: true }] })).sent, 2);
      await waitFor(async () => (await host.command('window_state')).title === 'key 122', 'the key in the title');
      const { windows } = await host.command('windows');
      assert.ok(windows.some((w) => w.class === 'PelorantFakeWebView2' && w.visible));
    });

    await st.test('permissions, dialogs and full screen elements', async () => {
      assert.equal((await host.command('permission_requested', { kind: 'CAMERA' })).state, 'DENY');
      // The runtime shows its own dialogs while they are on, raising nothing.
      assert.equal((await host.command('script_dialog', { kind: 'ALERT', message: 'hello' })).raised, false);
      await host.command('full_screen', { value: true });
      assert.equal((await host.command('window_state')).title, 'full screen element');
      await host.command('full_screen', { value: false });
      assert.equal((await host.command('window_state')).title, 'no full screen element');
      assert.equal((await host.command('window_close_requested')).ok, true);
    });

    await st.test('downloads and authentication requests, each with what the host answered', async () => {
      const folder = path.join(wineEnv.WINEPREFIX, 'drive_c', 'fake-downloads');
      fs.rmSync(folder, { recursive: true, force: true });
      const downloads = [
        // [file, saved where (null: not saved), dialog]
        ['kept.txt', 'kept.txt', true],
        ['cancel.txt', null, false],
        ['quiet.txt', 'quiet.txt.elsewhere', false],
      ];
      for (const [file, savedAs, dialog] of downloads) {
        const reply = await host.command('download', { url: `https://files.example/${file}?x=1`,
                                                       path: `C:\\fake-downloads\\sub\\${file}`, content: 'bytes' });
        assert.deepEqual([reply.cancelled, reply.saved, reply.dialog], [savedAs === null, savedAs !== null, dialog], file);
        const record = await host.record('download_answer', (r) => r.url === `https://files.example/${file}?x=1`);
        assert.equal(record.result_file_path, reply.result_file_path, file);
        const saved = path.join(folder, 'sub', savedAs ?? file);
        assert.equal(fs.existsSync(saved) && fs.readFileSync(saved, 'utf8'), savedAs !== null && 'bytes', file);
      }
      const byDefault = await host.command('download', { url: 'https://files.example/dir/report.pdf#top' });
      assert.match(byDefault.result_file_path, /\\Downloads\\report\.pdf$/);

      const requests = [
        // [url, cancelled, dialog, sent, user_name]
        ['https://site.example/plain', false, true, false, ''],
        ['https://site.example/cancel', true, false, false, ''],
        ['https://site.example/login', false, false, true, 'Basic realm="aula"'],
      ];
      for (const [url, cancelled, dialog, sent, user] of requests) {
        const reply = await host.command('authentication', { url, challenge: 'Basic realm="aula"' });
        assert.deepEqual([reply.cancelled, reply.dialog, reply.sent, reply.user_name], [cancelled, dialog, sent, user],
                         url);
        await host.record('authentication_answer', (r) => r.url === url && r.cancelled === cancelled);
      }
      const current = await host.command('authentication');
      assert.deepEqual([current.url, current.dialog], [(await host.command('state')).source, true]);
    });

    await st.test('external schemes, save-as, the PDF toolbar: each with what the host answered', async () => {
      for (const [url, cancelled] of [['mailto:profe@example.org', false], ['ms-settings:cancel', true]]) {
        const reply = await host.command('external_scheme', { url });
        assert.deepEqual([reply.raised, reply.cancelled, reply.dialog], [true, cancelled, !cancelled], url);
        await host.record('external_scheme_answer', (r) => r.url === url);
      }
      const saves = [
        // [type, cancelled, dialog, saved, path]
        ['text/html', false, true, false, /\\Downloads\\page\.html$/],
        ['application/x-cancel', true, false, false, /\\Downloads\\page\.html$/],
        ['application/x-quiet', false, false, true, /^C:\\fake-saved\\page\.html$/],
      ];
      for (const [type, cancelled, dialog, saved, where] of saves) {
        const reply = await host.command('save_as', { mime_type: type });
        assert.deepEqual([reply.cancelled, reply.dialog, reply.saved], [cancelled, dialog, saved], type);
        assert.match(reply.save_as_file_path, where, type);
      }
      // The host leaves the toolbar as it is: every item shows.
      const { toolbar } = await host.command('pdf');
      assert.equal(toolbar.length, 13);
      assert.ok(toolbar.includes('SAVE') && toolbar.includes('PRINT'), JSON.stringify(toolbar));
    });

    await st.test('a real click of the mouse', async () => {
      const { windows } = await host.command('windows');
      const page = windows.find((w) => w.class === 'PelorantFakeWebView2');
      const [x, y] = [Math.round((page.rect.left + page.rect.right) / 2), Math.round((page.rect.top + page.rect.bottom) / 2)];
      assert.equal((await host.command('send_input', { mouse: [{ x, y }, { x, y, action: 'click' }] })).sent, 4);
      const wrong = await host.command('send_input', { mouse: [{ x, y, action: 'wave' }] });
      assert.equal(wrong.ok, false);
    });

    await st.test('state, a renderer failure, and the window manager\'s close', async () => {
      const state = await host.command('state');
      assert.equal(state.source, 'https://down.example/');
      assert.deepEqual(state.scripts, [{ id: '1', script: 'window.hosted = true;' }]);
      assert.deepEqual(state.filters, [{ pattern: 'pelorant://*', context: 'ALL' }]);
      assert.equal(state.visible, true);
      await host.command('process_failed', { kind: 'RENDER_PROCESS_EXITED' });
      assert.equal((await host.command('window_state')).title, 'process failed 1, get_Source 0x00000000');
      await host.command('post_close');
      await host.record('close');
      assert.equal(await host.exited, 0);
      assert.deepEqual(host.records.filter((r) => r.what === 'unimplemented' || r.what === 'wrong_thread'), []);
    });
  });

  await t.test('a browser process that exits takes every object along', async () => {
    const host = await startHost(display);
    t.after(() => host.kill());
    await host.record('navigation_completed');
    assert.equal((await host.command('process_failed', { kind: 'BROWSER_PROCESS_EXITED' })).ok, true);
    const { windows } = await host.command('windows');
    const main = windows.find((w) => w.class === 'FakeWebView2Host');
    assert.equal(main.title, 'process failed 0, get_Source 0x8007139f');
    assert.ok(!windows.some((w) => w.class === 'PelorantFakeWebView2'));
    const state = await host.command('state');
    assert.deepEqual([state.ok, state.error], [false, 'no web view']);
  });

  await t.test('no runtime installed: the environment fails as the loader\'s does', async () => {
    const host = await startHost(display, { PELORANT_FAKE_WEBVIEW2_VERSION: 'none' });
    t.after(() => host.kill());
    const failed = await host.record('environment_failed');
    assert.equal(failed.hresult, 0x80070002);
    assert.equal(await host.exited, 3);
    assert.match(host.stderr, /CreateCoreWebView2EnvironmentWithOptions failed \(0x80070002\)/);
  });
});
