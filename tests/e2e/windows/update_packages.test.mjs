// The update road through the client's own installer packages under Wine: the MSI package or the NSIS installer
// of version A installed, the demo server offering version B signed with the test key, the running client's
// install_update handing B to Wine's msiexec or starting it, B installed in place and started again with the
// first client's arguments; and a package signed with another key or changed after signing refused.
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { sourceDir, waitFor } from '../harness.mjs';
import { buildDir, localScreen, output, startClient, withWineSession } from './wine_harness.mjs';

const run = promisify(execFile);
const testKey = path.join(sourceDir, 'tests/fixtures/update_test_key.sec');
const wine = process.env.PELORANT_WINE64 || '/usr/lib/wine/wine64';
const versionB = '0.2.0';
const versionA = fs.readFileSync(path.join(buildDir, 'packaging/package-files.txt'), 'utf8')
  .match(/^version=(.*)$/m)[1];
const app = path.join(buildDir, 'e2e-app');
const packages = path.join(buildDir, 'e2e-packages');
const fileOf = (version, kind) =>
  path.join(packages, kind === 'msi' ? `Pelorant-${version}-x64.msi` : `Pelorant-${version}-x64-setup.exe`);

// Both versions of both packages, with the client that takes the test key and the fake WebView2 runtime.
before(async () => {
  fs.rmSync(packages, { recursive: true, force: true });
  for (const version of [versionA, versionB]) {
    await run(path.join(sourceDir, 'scripts/package-windows'), ['--build', buildDir, '--version', version,
      '--program', path.join(app, 'pelorant-testkey.exe'), '--webview2-loader', path.join(app, 'WebView2Loader.dll'),
      '--out', packages], { timeout: 240000 });
  }
});

async function sign(file, secretKey) {
  const name = path.basename(file);
  await run('minisign', ['-S', '-s', secretKey, '-m', file, '-x', `${file}.minisig`, '-t',
    `timestamp:1700000000\tfile:${name}\tversion:${versionB}`], { timeout: 30000 });
  return fs.readFileSync(`${file}.minisig`).toString('base64');
}

// A key pair of no one the client trusts.
async function otherKey(dir) {
  const secret = path.join(dir, 'other.sec');
  await run('minisign', ['-G', '-W', '-p', path.join(dir, 'other.pub'), '-s', secret], { timeout: 30000 });
  return secret;
}

const winPath = (file) => `Z:${file.replaceAll('/', '\\')}`;

async function wineRun(session, args, timeout = 180000) {
  return run(wine, args, { env: { ...session.env, ...session.wineEnv }, timeout });
}

async function installedVersions(session) {
  const { stdout } = await wineRun(session,
    ['reg', 'query', 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall', '/s']).catch((e) => e);
  const versions = [];
  for (const block of (stdout || '').split(/\r?\n(?=HKEY_)/)) {
    if (/^\s+DisplayName\s+REG_SZ\s+Pelorant\s*$/m.test(block)) {
      versions.push(block.match(/^\s+DisplayVersion\s+REG_SZ\s+(.*?)\s*$/m)?.[1]);
    }
  }
  return versions.sort();
}

// The arguments of the session's processes that run the installed client: Wine shows each as the program's Unix
// path and its arguments.
function installedClients(session) {
  const found = [];
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const environ = fs.readFileSync(`/proc/${pid}/environ`, 'latin1');
      if (!environ.split('\0').includes(`WINEPREFIX=${session.prefix}`)) continue;
      const args = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').filter(Boolean);
      const at = args.findIndex((arg) => /Program Files[\\/]Pelorant[\\/]pelorant\.exe$/i.test(arg));
      if (at >= 0) found.push(args.slice(at + 1));
    } catch {
      // Gone meanwhile, or not ours to read.
    }
  }
  return found;
}

async function install(session, kind, version) {
  const args = kind === 'msi' ? ['msiexec', '/i', winPath(fileOf(version, kind)), '/qn']
    : [winPath(fileOf(version, kind)), '/S'];
  await wineRun(session, args);
  assert.deepEqual(await installedVersions(session), [version]);
}

// The session's demo server offers B, as `served` bytes with the signature `signature`: the MSI package under the
// manifest's key for MSI packages, the NSIS installer under the plain Windows key.
function offer(session, kind, served, signature) {
  const name = kind === 'msi' ? '/installer.msi' : '/installer.exe';
  const key = kind === 'msi' ? 'windows-x86_64-msi' : 'windows-x86_64';
  Object.assign(session.server.config, {
    manifest: { version: versionB, platforms: { [key]: { url: `${session.server.url}${name}`, signature } } },
    files: { [name]: { type: 'application/octet-stream', body: { base64: served.toString('base64') } } },
  });
}

// The local screen's first steps, as ui/app.js takes them: the update road asks the server that the search found.
async function findServer(client) {
  await client.loaded(localScreen, { timeout: 120000 });
  const found = await client.call('find_server', {}, { timeout: 120000 });
  assert.equal(found.ok, true, JSON.stringify(found));
}

const installedClient = (session) => path.join(session.prefix, 'drive_c/Program Files/Pelorant/pelorant.exe');

for (const kind of ['msi', 'nsis']) {
  test(`${kind}: install_update hands version B to its installer, which replaces A in place and starts the ` +
       'client again with its arguments', { timeout: 600000 }, async () => {
    await withWineSession({}, async (session) => {
      await install(session, kind, versionA);
      const signed = path.join(session.dir, path.basename(fileOf(versionB, kind)));
      fs.copyFileSync(fileOf(versionB, kind), signed);
      offer(session, kind, fs.readFileSync(signed), await sign(signed, testKey));

      const args = [`--server=${session.server.url}`, '--personal'];
      const client = await startClient(session, args, { program: installedClient(session) });
      await findServer(client);
      await client.send('install_update');
      assert.deepEqual(await client.program.exit(120000), { code: 0, signal: null }, output(client.program));

      await waitFor(async () => (await installedVersions(session)).join() === versionB,
                    { timeout: 240000, interval: 1000, what: `version ${versionB} installed alone` });
      const relaunched = await waitFor(() => installedClients(session)[0],
                                       { timeout: 120000, interval: 500, what: 'the client started again' });
      assert.deepEqual(relaunched, args);
    });
  });

  test(`${kind}: a package signed with another key, or changed after signing, is refused; nothing starts and ` +
       'the locked client stays', { timeout: 600000 }, async () => {
    await withWineSession({}, async (session) => {
      await install(session, kind, versionA);
      const lock = session.startWindows(installedClient(session), ['--fijar-clave=secreto']);
      assert.equal((await lock.exit(120000)).code, 0, output(lock));
      const signed = path.join(session.dir, path.basename(fileOf(versionB, kind)));
      fs.copyFileSync(fileOf(versionB, kind), signed);
      const bytes = fs.readFileSync(signed);
      const changed = Buffer.from(bytes);
      changed[changed.length - 2] ^= 0x01;
      const client = await startClient(session, [`--server=${session.server.url}`],
                                       { program: installedClient(session) });
      await findServer(client);
      for (const [what, served, signature] of [
        ['another key', bytes, await sign(signed, await otherKey(session.dir))],
        ['changed after signing', changed, await sign(signed, testKey)],
      ]) {
        const downloads = () => session.server.requests().filter((r) => r.path.startsWith('/installer.')).length;
        const before = downloads();
        offer(session, kind, served, signature);
        const answer = await client.call('install_update', {}, { timeout: 120000 });
        assert.equal(answer.ok, false, what);
        assert.match(answer.value, /signature/i, what);
        assert.equal(downloads(), before + 1, `${what}: refused before the download`);
        assert.equal(client.program.running, true, what);
        assert.deepEqual(await client.call('kiosk_active'), { ok: true, value: true }, what);
      }
      assert.deepEqual(await installedVersions(session), [versionA]);
      assert.equal(installedClients(session).length, 1, 'another client was started');
    });
  });
}
