// The update road in the real client: the demo server offers a signed .msi, and a stand-in for Windows
// Installer under SYSTEMROOT records the arguments it was started with.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { buildDir, sourceDir, startSession, waitFor } from './harness.mjs';
import { connectInspector, freePort } from './inspector.mjs';

const run = promisify(execFile);
// The same client as `pelorant`, carrying the public half of the test key.
const program = path.join(buildDir, 'pelorant-testkey');
const secretKey = path.join(sourceDir, 'tests/fixtures/update_test_key.sec');
const offered = '0.2.0';

// A small file that starts like a Windows Installer package, and its minisign signature file in base64.
async function signedInstaller(dir) {
  const file = path.join(dir, 'installer.msi');
  fs.writeFileSync(file, Buffer.concat([Buffer.from('D0CF11E0A1B11AE1', 'hex'), Buffer.from('prueba de Pelorant\n')]));
  await run('minisign', ['-S', '-s', secretKey, '-m', file, '-t',
                         `timestamp:1700000000\tfile:installer.msi\tversion:${offered}`], { timeout: 30000 });
  return { bytes: fs.readFileSync(file), signature: fs.readFileSync(`${file}.minisig`).toString('base64') };
}

// A SYSTEMROOT whose System32/msiexec.exe writes its arguments one per line; the record appears whole. Unless
// `startable`, the program lacks its execute right, so that starting it fails.
function fakeSystemRoot(dir, startable) {
  const root = path.join(dir, 'Windows');
  const record = path.join(dir, 'msiexec-args.txt');
  fs.mkdirSync(path.join(root, 'System32'), { recursive: true });
  const script = path.join(root, 'System32', 'msiexec.exe');
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$@" > '${record}.part' && mv '${record}.part' '${record}'\n`);
  fs.chmodSync(script, startable ? 0o755 : 0o644);
  return { root, record };
}

// Starts a session whose demo server offers the signed installer (with one byte changed when `tamper`), and
// the client with `args`; `locked` sets the teacher's password first.
async function withUpdate({ tamper = false, locked = false, startable = true, args = [], hold = [], calls, env = {} },
                          body) {
  const session = await startSession();
  try {
    if (locked) {
      const set = session.start(program, ['--fijar-clave=secreto']);
      assert.deepEqual(await set.exit(60000), { code: 0, signal: null });
    }
    const installer = await signedInstaller(session.dir);
    const served = Buffer.from(installer.bytes);
    if (tamper) served[served.length - 2] ^= 0x01;
    Object.assign(session.server.config, {
      manifest: { version: offered, platforms: { 'windows-x86_64-msi': {
        url: `${session.server.url}/installer.msi`, signature: installer.signature } } },
      files: { '/installer.msi': { type: 'application/octet-stream', body: { base64: served.toString('base64') } } },
      hold,
      ...(calls ? { calls } : {}),
    });
    const windows = fakeSystemRoot(session.dir, startable);
    const client = session.start(program, [`--server=${session.server.url}`, ...args],
                                 { env: { SYSTEMROOT: windows.root, ...env } });
    const requests = (pathname) => session.server.requests().filter((request) => request.path === pathname);
    await body({ session, client, windows, requests });
  } finally {
    await session.stop();
  }
}

// Waits until OCR reads `expected` on the screen. The reading admits the look-alikes that OCR confuses in
// these fonts (the slashed zero, the middle dot, the ellipsis) and nothing else.
async function waitForScreenText(session, name, expected) {
  const alike = { 0: '[0OØ8]', '·': '[·•.-]', '…': '(?:…|\\.\\.\\.)', ' ': '\\s+' };
  const pattern = new RegExp([...expected].map((c) => alike[c] ?? c.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join(''));
  let seen = '';
  try {
    await waitFor(async () => {
      const shot = await session.screenshot(name);
      const large = shot.replace(/\.png$/, '-x2.png');
      await run('convert', [shot, '-resize', '200%', '-colorspace', 'Gray', large], { timeout: 30000 });
      // One thread: on a loaded machine OpenMP's waiting threads make a reading take minutes instead of a second.
      seen = (await run('tesseract', [large, '-', '-l', 'spa'],
                        { timeout: 60000, env: { ...process.env, OMP_THREAD_LIMIT: '1' } })).stdout;
      return pattern.test(seen);
    }, { timeout: 30000, interval: 200, what: `"${expected}" on the screen` });
  } catch (error) {
    error.message += `; OCR read: ${seen.replace(/\s+/g, ' ')}`;
    throw error;
  }
}

// The update folders that the hand-off left in a temporary folder.
const updateFolders = (temp) => fs.readdirSync(temp).filter((name) => name.startsWith(`Pelorant-${offered}-updater-`));

test('on a locked PC an offered, signed .msi goes to Windows Installer with the relaunch arguments; the client exits 0',
  { timeout: 120000 }, async () => {
    // A temporary folder with a blank in its name, as under many Windows user names.
    const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'pelorant update '));
    try {
      await withUpdate({ locked: true, args: ['--personal'], hold: ['/installer.msi'], env: { TMPDIR: temp } },
                       async ({ session, client, windows, requests }) => {
        const download = await session.server.waitFor(() => requests('/installer.msi')[0], 60000, 'the download');
        await waitForScreenText(session, 'updating', `Actualizando Pelorant a la versión ${offered}…`);
        session.server.release();
        assert.deepEqual(await client.exit(30000), { code: 0, signal: null });

        // check_update and install_update each ask for the manifest, then the install downloads; the page
        // that asked gets no answer, so the server page is never opened.
        const road = session.server.requests().filter((request) => request.path !== '/api/v1/ping');
        assert.deepEqual(road.map((request) => request.path),
                         ['/api/v1/desktop/latest.json', '/api/v1/desktop/latest.json', '/installer.msi']);
        for (const request of road.slice(0, 2)) assert.equal(request.headers.accept, 'application/json');
        assert.equal(download.headers.accept, 'application/octet-stream');
        assert.equal(download.headers['accept-encoding'], undefined);

        const recorded = await waitFor(() => fs.existsSync(windows.record) && fs.readFileSync(windows.record, 'utf8'),
                                       { timeout: 30000, what: 'the installer to record its arguments' });
        const folders = updateFolders(temp);
        assert.equal(folders.length, 1);
        assert.match(folders[0], /^Pelorant-0\.2\.0-updater-[A-Za-z0-9]{6}$/);
        const file = path.join(temp, folders[0], 'Pelorant-0.2.0-installer.msi');
        // The quotes around the path and around LAUNCHAPPARGS's value keep each one argument.
        assert.deepEqual(recorded.split('\n').slice(0, -1), ['/i', file, '/passive', '/promptrestart',
          'AUTOLAUNCHAPP=True', `LAUNCHAPPARGS=--server=${session.server.url} --personal`]);
        assert.deepEqual(fs.readFileSync(file),
                         Buffer.from(session.server.config.files['/installer.msi'].body.base64, 'base64'));
      });
    } finally {
      fs.rmSync(temp, { recursive: true, force: true });
    }
  });

test('a tampered installer starts nothing and the client opens the server page', { timeout: 120000 },
  async () => {
    await withUpdate({ tamper: true }, async ({ session, client, windows, requests }) => {
      const shown = await session.server.waitFor(() => session.server.reports()[0], 60000, 'the server page');
      assert.equal(shown.page, `${session.server.url}/?equipo=compartido`);
      assert.equal(requests('/installer.msi').length, 1);
      assert.ok(client.running);
      assert.equal(fs.existsSync(windows.record), false, 'Windows Installer was started');
      assert.deepEqual(updateFolders(session.env.TMPDIR), []);
    });
  });

test('with --sin-actualizar the version line names the offer and nothing is downloaded', { timeout: 120000 },
  async () => {
    // The server page is held back, so that the local screen stays on the screen to be read.
    await withUpdate({ args: ['--sin-actualizar'], hold: ['/'] }, async ({ session, client, windows, requests }) => {
      await session.server.waitFor(() => requests('/')[0], 60000, 'the hand-over to the server page');
      await waitForScreenText(session, 'offer',
                              `Pelorant 0.1.3 · servidor 1.0.0 · hay una versión nueva (${offered})`);
      session.server.release();
      const shown = await session.server.waitFor(() => session.server.reports()[0], 60000, 'the server page');
      assert.equal(shown.page, `${session.server.url}/?equipo=compartido`);
      assert.equal(requests('/api/v1/desktop/latest.json').length, 1);
      assert.equal(requests('/installer.msi').length, 0);
      assert.ok(client.running);
      assert.equal(fs.existsSync(windows.record), false, 'Windows Installer was started');
    });
  });

test('on a locked PC an installer that cannot be started leaves the window, locked, and install_update says why',
  { timeout: 180000 }, async () => {
    const port = await freePort();
    // The server page is held back, so that the local screen that asked can be asked again.
    await withUpdate({ locked: true, startable: false, hold: ['/'], env: { WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}` },
                       calls: [['kiosk_active', {}], ['quit_app', { password: 'mala' }]] },
                     async ({ session, client, windows, requests }) => {
      // The local screen goes on to the server page only once install_update has answered.
      await session.server.waitFor(() => requests('/installer.msi')[0], 60000, 'the download');
      await session.server.waitFor(() => requests('/')[0], 60000, 'the hand-over after the failed install');
      assert.ok(client.running);
      assert.equal((await session.windows('^Pelorant$')).length, 1, 'the window is still there');
      assert.deepEqual(updateFolders(session.env.TMPDIR), []);

      const page = await connectInspector(port, { output: () => client.stderr });
      try {
        const invoke = (command) => page.evaluate(`window.__pelorantShell.core.invoke(${JSON.stringify(command)})` +
                                                  '.then((value) => ({ ok: true, value }), (value) => ({ ok: false, value }))',
                                                  { timeout: 60000 });
        assert.equal(await page.evaluate('location.href'), 'pelorant://pelorant.invalid/index.html');
        assert.deepEqual(await invoke('install_update'), { ok: false, value: 'Permission denied (os error 13)' });
        assert.deepEqual(await invoke('kiosk_active'), { ok: true, value: true });
      } finally {
        page.close();
      }
      assert.equal(requests('/installer.msi').length, 2);
      assert.deepEqual(updateFolders(session.env.TMPDIR), []);
      assert.equal(fs.existsSync(windows.record), false, 'Windows Installer ran');

      // The server page opens in the same window, and the lock holds there.
      session.server.release();
      const shown = await session.server.waitFor(() => session.server.reports()[0], 60000, 'the server page');
      assert.equal(shown.page, `${session.server.url}/?equipo=compartido`);
      assert.deepEqual(shown.results, [{ cmd: 'kiosk_active', ok: true, value: true },
                                       { cmd: 'quit_app', ok: false, value: 'Clave incorrecta' }]);
      assert.ok(client.running);
      assert.equal((await session.windows('^Pelorant$')).length, 1);
    });
  });
