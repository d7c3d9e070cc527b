// The Windows client under Wine: a harness session (Xvfb with openbox, the demo server, temporary folders), a
// Wine prefix of the test's own copied from the one the build prepared, and pelorant-testkey.exe started from
// the folder that holds it as an installation would, with the fake WebView2 runtime beside it. The fake's
// control channel stands in for the page and the browser process: the tests raise what a page would do and
// read what the client asked of the web view.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { sourceDir, startSession, waitFor } from '../harness.mjs';
import { FakeChannel } from './fake_channel.mjs';

const run = promisify(execFile);

export const buildDir = process.env.PELORANT_BUILD_DIR || path.join(sourceDir, 'build-windows');
// The client as an installation holds it, the fake runtime beside it (tests/windows.cmake copies them there).
export const clientExe = path.join(buildDir, 'e2e-app', 'pelorant-testkey.exe');
export const localScreen = 'pelorant://pelorant.invalid/index.html';
const templatePrefix = process.env.WINEPREFIX || path.join(buildDir, 'wine-e2e');
const wine = process.env.PELORANT_WINE64 || '/usr/lib/wine/wine64';
const wineserver = process.env.PELORANT_WINESERVER || '/usr/lib/wine/wineserver';

// A session with a Wine prefix of its own: a copy of the prepared one, so that every test starts from the same
// fresh registry and folders (C:\ProgramData, the user's AppData and Temp) and has a Wine server of its own,
// whose named objects (the single-instance guard's) no other test sees.
export async function startWineSession(options = {}) {
  const session = await startSession(options);
  const prefix = path.join(session.dir, 'wine');
  const wineEnv = {
    WINEPREFIX: prefix,
    WINEARCH: 'win64',
    WINEDEBUG: process.env.WINEDEBUG ?? '-all',
    // No offer to install Wine's .NET and browser engine, which the client does not use.
    WINEDLLOVERRIDES: 'mscoree,mshtml=',
    DISPLAY: session.display,
  };
  const sessionStop = session.stop;
  try {
    if (!fs.existsSync(path.join(templatePrefix, 'system.reg'))) {
      throw new Error(`no prepared Wine prefix at ${templatePrefix} (the ctest fixture windows.e2e.prefix makes it)`);
    }
    await run('cp', ['-a', templatePrefix, prefix], { timeout: 120000 });
  } catch (error) {
    await sessionStop();
    throw error;
  }
  const channels = [];
  const users = path.join(prefix, 'drive_c', 'users');
  const user = fs.readdirSync(users).find((name) => name !== 'Public');
  Object.assign(session, {
    prefix,
    wineEnv,
    // The per-user roaming folder of the client, where `save_server` writes servidor.txt.
    roaming: path.join(users, user, 'AppData', 'Roaming', 'es.pelorant.desktop'),
    // %ProgramData%\Pelorant, where the kiosk options write quiosco.txt.
    machine: path.join(prefix, 'drive_c', 'ProgramData', 'Pelorant'),
    // A Windows program of the build under Wine, with the session's display and prefix.
    startWindows(program, args = [], { env = {} } = {}) {
      return session.start(wine, [program, ...args], { env: { ...wineEnv, ...env }, cwd: path.dirname(program) });
    },
    // A control channel for a client of this session, closed with it.
    async channel() {
      const channel = await FakeChannel.listen();
      channels.push(channel);
      return channel;
    },
    async stop() {
      for (const channel of channels) await channel.close();
      // The Wine server and the programs it started (explorer, services) live outside the test's process
      // groups: they go with the prefix.
      await run(wineserver, ['-k'], { env: { ...process.env, ...wineEnv }, timeout: 30000 }).catch(() => {});
      await run(wineserver, ['-w'], { env: { ...process.env, ...wineEnv }, timeout: 30000 }).catch(() => {});
      await sessionStop();
    },
  });
  return session;
}

// Runs `body` with a Wine session, stopped afterwards whatever happened.
export async function withWineSession(options, body) {
  const session = await startWineSession(options);
  try {
    return await body(session);
  } finally {
    await session.stop();
  }
}

// The invoke key in the page-script API text the client added: `var key = "...";`.
function keyOfScript(script) {
  const match = /var key = ("(?:[^"\\]|\\.)*");/.exec(script);
  return match ? JSON.parse(match[1]) : null;
}

// Starts the client (`program`, the build's own by default) with the fake runtime's channel; the handle drives it
// as its page and browser process would.
export async function startClient(session, args = [], { env = {}, program: exe = clientExe } = {}) {
  const channel = await session.channel();
  const program = session.startWindows(exe, args, {
    env: { PELORANT_FAKE_WEBVIEW2_PORT: String(channel.port), ...env },
  });
  let ids = 0;
  const client = {
    program,
    channel,
    command: (name, fields, options) => channel.command(name, fields, options),
    record: (test, options) => channel.waitForRecord(test, options),
    // The invoke key, from the API script the client added for every document.
    async key() {
      const added = await channel.waitForRecord((r) => r.what === 'script_added' && keyOfScript(r.script) !== null,
                                                { what: 'the page-script API' });
      return keyOfScript(added.script);
    },
    // Waits until the client's own load of `url` has completed in the fake web view.
    loaded(url, { from = 0, timeout = 60000 } = {}) {
      return channel.waitForRecord((r) => r.what === 'navigation_completed' && r.url === url && r.success,
                                   { from, timeout, what: `the load of ${url}` });
    },
    // A string message as the page script posts it.
    post(text) {
      return channel.command('web_message', { text });
    },
    // A page call as the page-script API sends it; gives its id. Answers come as post_message records
    // (`answers(id)`).
    async send(cmd, args = {}) {
      const id = ++ids;
      // The url is what location.href gives the page; the client itself reads the source from the web view.
      const message = { id, cmd, args: JSON.stringify(args), raw: false, key: await client.key(),
                        url: (await channel.command('state')).source };
      await client.post(JSON.stringify(message));
      return id;
    },
    // The answers the client posted for a call.
    answers(id) {
      return channel.all('post_message').map((r) => JSON.parse(r.text)).filter((answer) => answer.id === id);
    },
    // A page call and its answer, {ok, value}.
    async call(cmd, args = {}, { timeout = 60000 } = {}) {
      const id = await client.send(cmd, args);
      const [answer] = await waitFor(() => {
        const found = client.answers(id);
        return found.length > 0 ? found : null;
      }, { timeout, what: `the answer to ${cmd}` });
      return { ok: answer.ok, value: answer.value };
    },
    // A navigation the page starts; gives the fake's reply ({cancelled, source}).
    navigate(url, options = {}) {
      return channel.command('navigate', { url, ...options });
    },
    windowState: () => channel.command('window_state'),
    async windows() {
      return (await channel.command('windows')).windows;
    },
  };
  return client;
}

// The local screen's road as ui/app.js takes it once the page has loaded: its version, the search, the update
// check, whether the PC is shared, and then the page's own move to the server's start page. Gives the answer to
// find_server and the fake's reply to that navigation.
export async function localScreenRoad(client) {
  mustSucceed(await client.call('app_version'), 'app_version');
  const found = await client.call('find_server');
  if (!found.ok) return { found };
  await client.call('check_update');
  const shared = await client.call('is_shared');
  const start = `${found.value.url}${shared.ok && shared.value === false ? '/' : '/?equipo=compartido'}`;
  return { found, start, navigation: await client.navigate(start) };
}

// Real key presses (SendInput), once the keyboard focus is in the prompt's field: a text typed, or virtual keys
// pressed and released.
export async function typeInPrompt(client, { text, keys = [] }) {
  await waitFor(async () => (await client.windowState()).focus_class.toLowerCase() === 'edit', {
    timeout: 30000, interval: 100, what: 'the keyboard focus in the prompt\'s field',
  });
  if (text !== undefined) await client.command('send_input', { text });
  if (keys.length > 0) {
    await client.command('send_input', { keys: keys.flatMap((vk) => [{ vk }, { vk, up: true }]) });
  }
}

export const VK_RETURN = 0x0d;
export const VK_ESCAPE = 0x1b;

// Whether the client's native password prompt is open: its panel, a child of the client's window.
export async function promptOpen(client) {
  return (await client.windows()).some((w) => w.class === 'PelorantPasswordPrompt' && w.visible);
}

export function waitForPrompt(client, shown, what) {
  return waitFor(async () => (await promptOpen(client)) === shown, {
    timeout: 30000, interval: 200, what: `the password prompt ${shown ? 'open' : 'closed'} (${what})`,
  });
}

// The client started with a kiosk option (`--fijar-clave=...`, `--quitar-clave`), which ends at once.
export async function kioskOption(session, option) {
  const program = session.startWindows(clientExe, [option]);
  const exit = await program.exit(120000);
  return { ...exit, output: output(program) };
}

function mustSucceed(answer, what) {
  if (!answer.ok) throw new Error(`${what} failed: ${JSON.stringify(answer.value)}`);
}

// What the program wrote, for the messages of failed assertions.
export const output = (program) => `stdout:\n${program.stdout}\nstderr:\n${program.stderr}`;
