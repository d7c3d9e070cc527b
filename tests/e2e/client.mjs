// Starts the real client in a harness session, each start with per-user and machine-wide folders of its own,
// and reads its page through the web view's inspector.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { buildDir, waitFor } from './harness.mjs';
import { connectInspector, freePort } from './inspector.mjs';

export const clientProgram = path.join(buildDir, 'pelorant');
export const localScreen = 'pelorant://pelorant.invalid/index.html';
export const defaultAddresses = ['http://pelorant', 'http://pelorant.local', 'http://pelorant:8080',
                                 'http://pelorant.local:8080'];

const run = promisify(execFile);
let starts = 0;

export async function startClient(session, args = [], { env = {} } = {}) {
  const dir = path.join(session.dir, `client-${++starts}`);
  const folder = (name, mode = 0o755) => {
    const p = path.join(dir, name);
    fs.mkdirSync(p, { recursive: true, mode });
    return p;
  };
  const inspectorPort = await freePort();
  const clientEnv = {
    HOME: folder('home'),
    XDG_CONFIG_HOME: folder('config'),
    XDG_DATA_HOME: folder('data'),
    XDG_CACHE_HOME: folder('cache'),
    XDG_RUNTIME_DIR: folder('runtime', 0o700),
    ProgramData: folder('programdata'),
    WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${inspectorPort}`,
    ...env,
  };
  const program = session.start(clientProgram, args, { env: clientEnv, cwd: clientEnv.HOME });
  let inspector;
  const page = async () => {
    inspector ??= await connectInspector(inspectorPort, { output: () => program.stderr });
    return inspector;
  };
  const client = {
    program,
    env: clientEnv,
    // The per-user roaming folder, where `save_server` writes servidor.txt.
    roaming: path.join(clientEnv.XDG_CONFIG_HOME, 'es.pelorant.desktop'),
    machine: path.join(clientEnv.ProgramData, 'Pelorant'),
    // Another start of the program with the same folders (the single-instance guard and the kiosk file see it).
    again(more = [], options = {}) {
      return session.start(clientProgram, more, { env: { ...clientEnv, ...options.env }, cwd: clientEnv.HOME });
    },
    window: (timeout = 60000) => session.waitForWindow({ name: '^Pelorant$', pid: program.pid, timeout }),
    async evaluate(expression, options) {
      return (await page()).evaluate(expression, options);
    },
    // What the page's own invoke gives: {ok, value}.
    invoke(command, args = {}) {
      return client.evaluate(`window.__pelorantShell.core.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})` +
                             '.then((value) => ({ ok: true, value }), (value) => ({ ok: false, value }))',
                             { timeout: 30000 });
    },
    // Waits until the page's `expression` gives a truthy value, which it returns. Evaluations that fail while
    // a page is being replaced are tried again.
    waitForPage(expression, what, timeout = 60000) {
      return waitFor(() => client.evaluate(expression, { timeout: 5000 }), { timeout, interval: 200, what });
    },
    async location() {
      return client.evaluate('location.href');
    },
    waitForLocation(test, what, timeout = 60000) {
      return waitFor(async () => {
        const href = await client.location();
        return test(href) ? href : null;
      }, { timeout, interval: 200, what });
    },
    // A click on the centre of the element that `selector` finds, then `text` typed as keys over whatever it
    // held (the window covers the screen, so page and screen coordinates agree).
    async typeInto(selector, text) {
      const box = await client.waitForPage(`(() => {
        const element = document.querySelector(${JSON.stringify(selector)});
        const r = element && !element.closest('[hidden]') ? element.getBoundingClientRect() : null;
        return r && r.width > 0 ? { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) } : null;
      })()`, `${selector} to show`);
      const window = await client.window();
      await session.click(window, box.x, box.y);
      await client.waitForPage(`document.activeElement === document.querySelector(${JSON.stringify(selector)})`,
                               `${selector} to take the focus`);
      await session.key('ctrl+a');
      await run('xdotool', ['type', '--delay', '20', text], { env: session.env, timeout: 30000 });
      await client.waitForPage(`document.querySelector(${JSON.stringify(selector)}).value === ${JSON.stringify(text)}`,
                               `${selector} to hold the typed text`);
    },
    // Kills the web view's web processes (children of the client) with SIGKILL, as a crash would end them;
    // gives their ids. WebKit's inspector loses the page with them: later pages are read through the server.
    async killWebProcesses() {
      const { stdout } = await run('pgrep', ['-P', String(program.pid), '-f', 'WebKitWebProcess']);
      const pids = stdout.split('\n').filter(Boolean).map(Number);
      for (const pid of pids) process.kill(pid, 'SIGKILL');
      return pids;
    },
    async stop() {
      inspector?.close();
      await program.stop();
    },
  };
  return client;
}

// The requests of a demo server, as "METHOD /path?query" lines.
export const requestLines = (server) => server.requests().map((r) => `${r.method} ${r.path}${r.query}`);

// Runs `body` with the demo server's settings changed; the server is left as it was found.
export async function withServerConfig(session, changes, body) {
  const { server } = session;
  const saved = structuredClone(server.config);
  Object.assign(server.config, changes);
  try {
    await body(server);
  } finally {
    for (const key of Object.keys(server.config)) delete server.config[key];
    Object.assign(server.config, saved);
  }
}

// The colour of one pixel of the screen, as "r,g,b".
export async function pixel(session, x, y) {
  const { stdout } = await run('import', ['-window', 'root', '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-'],
                               { env: session.env, timeout: 30000 });
  const match = stdout.match(/\((\d+),(\d+),(\d+)/);
  return match ? match.slice(1, 4).join(',') : stdout;
}

// The client's own password prompt is native, out of every page's reach: the tests see it on the screen, where
// its shade (rgba(42,27,22,.88)) darkens the whole window, whatever page lies beneath.
// Where the client's window lies on the screen, full screen or not.
async function clientArea(session) {
  const [window] = await session.windows('^Pelorant$');
  return window ? session.geometry(window) : { x: 0, y: 0, ...(await session.screenSize()) };
}

export async function promptShown(session) {
  const area = await clientArea(session);
  const [r, g, b] = (await pixel(session, area.x + 2, area.y + Math.round(area.height * 0.75))).split(',').map(Number);
  return r >= 35 && r <= 70 && g >= 22 && g <= 57 && b >= 17 && b <= 52;
}

export async function waitForPrompt(session, shown = true, timeout = 30000) {
  await waitFor(async () => (await promptShown(session)) === shown, {
    timeout, interval: 100, what: shown ? 'the password prompt' : 'the password prompt to close',
  });
}

// Whether the prompt's message line shows a text: pixels of its colour (#ffb4a8) in the middle of the screen.
export async function promptMessageShown(session) {
  const { x, y, width, height } = await clientArea(session);
  const box = { w: 440, h: 320 };
  const { stdout } = await run('import', ['-window', 'root', '-crop',
    `${box.w}x${box.h}+${x + Math.round((width - box.w) / 2)}+${y + Math.round((height - box.h) / 2)}`,
    '-depth', '8', 'rgb:-'],
  { env: session.env, timeout: 30000, encoding: 'buffer', maxBuffer: 16 * 1024 * 1024 });
  let count = 0;
  for (let i = 0; i + 2 < stdout.length; i += 3) {
    const [r, g, b] = [stdout[i], stdout[i + 1], stdout[i + 2]];
    if (r > 235 && g > 160 && g < 200 && b > 148 && b < 188) count++;
  }
  return count > 20;
}

// Alt+F4 is the window manager's close key; it never reaches the page. It is sent again while the window
// manager may still be settling the focus, until the close guard has opened the prompt.
export async function closeRequest(session) {
  await waitFor(async () => {
    await session.key('alt+F4');
    return waitFor(() => promptShown(session), { timeout: 3000, interval: 100 }).catch(() => false);
  }, { timeout: 60000, interval: 0, what: 'the close guard to ask for the password' });
}
