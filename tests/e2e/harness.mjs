// End-to-end harness: a private X display (Xvfb) with openbox, a D-Bus session bus, temporary per-user
// folders, the demo classroom server on 127.0.0.1, and the program under test in its own process group.
// Everything a session starts is stopped by `session.stop()`, with bounded waits.
import { spawn, execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { startDemoServer } from '../../tools/demo_server.mjs';

const run = promisify(execFile);

export const sourceDir = process.env.PELORANT_SOURCE_DIR || path.resolve(import.meta.dirname, '../..');
export const buildDir = process.env.PELORANT_BUILD_DIR || path.join(sourceDir, 'build');

// Polls `test` until it gives a truthy value, which it returns; fails with `what` after `timeout` ms.
export async function waitFor(test, { timeout = 30000, interval = 50, what = 'a condition' } = {}) {
  const deadline = Date.now() + timeout;
  let lastError;
  for (;;) {
    try {
      const value = await test();
      if (value) return value;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out after ${timeout} ms waiting for ${what}${lastError ? `: ${lastError.message}` : ''}`);
    }
    await new Promise((resolve) => setTimeout(resolve, interval));
  }
}

// A child in a process group of its own, so that stopping it also stops what it started.
function startGroup(command, args, options = {}) {
  const child = spawn(command, args, { detached: true, stdio: ['ignore', 'pipe', 'pipe', ...(options.extraFds || [])],
                                       env: options.env, cwd: options.cwd });
  const output = { stdout: '', stderr: '' };
  child.stdout.on('data', (chunk) => { output.stdout += chunk; });
  child.stderr.on('data', (chunk) => { output.stderr += chunk; });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  let done = false;
  exited.then(() => { done = true; });
  return {
    child,
    pid: child.pid,
    exited,
    get running() { return !done; },
    get stdout() { return output.stdout; },
    get stderr() { return output.stderr; },
    // Waits for the exit; fails after `timeout` ms.
    async exit(timeout = 30000) {
      let timer;
      const limit = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`${command} did not exit within ${timeout} ms`)), timeout);
      });
      try {
        return await Promise.race([exited, limit]);
      } finally {
        clearTimeout(timer);
      }
    },
    async stop(grace = 3000) {
      const signal = (name) => { try { process.kill(-child.pid, name); } catch { /* already gone */ } };
      if (!done) {
        signal('SIGTERM');
        const limit = new Promise((resolve) => setTimeout(resolve, grace));
        await Promise.race([exited, limit]);
      }
      // The group may outlive its leader (web processes): make sure nothing of it stays.
      signal('SIGKILL');
      await Promise.race([exited, new Promise((resolve) => setTimeout(resolve, grace))]);
    },
  };
}

async function startXvfb(screen) {
  const fdRead = fs.mkdtempSync(path.join(os.tmpdir(), 'pelorant-xvfb-'));
  const pipePath = path.join(fdRead, 'display');
  fs.writeFileSync(pipePath, '');
  const fd = fs.openSync(pipePath, 'w');
  // -displayfd makes Xvfb pick a free display number and write it to that descriptor.
  const xvfb = startGroup('Xvfb', ['-displayfd', '3', '-screen', '0', screen, '-nolisten', 'tcp', '-noreset'],
                          { extraFds: [fd], env: process.env });
  fs.closeSync(fd);
  const number = await waitFor(() => {
    if (!xvfb.running) throw new Error(`Xvfb ended: ${xvfb.stderr}`);
    const text = fs.readFileSync(pipePath, 'utf8').trim();
    return text.length > 0 ? text : null;
  }, { timeout: 30000, what: 'Xvfb to choose a display' });
  fs.rmSync(fdRead, { recursive: true, force: true });
  return { xvfb, display: `:${number}` };
}

export async function startSession({ screen = '1280x800x24', server = {}, windowManager = true } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pelorant-e2e-'));
  const folder = (name, mode = 0o755) => {
    const p = path.join(dir, name);
    fs.mkdirSync(p, { recursive: true, mode });
    return p;
  };
  const stoppers = [];
  const session = { dir };
  try {
    const { xvfb, display } = await startXvfb(screen);
    stoppers.push(() => xvfb.stop());
    const base = { ...process.env };
    delete base.WAYLAND_DISPLAY;
    delete base.DBUS_SESSION_BUS_ADDRESS;
    const env = {
      ...base,
      DISPLAY: display,
      GDK_BACKEND: 'x11',
      HOME: folder('home'),
      XDG_CONFIG_HOME: folder('config'),
      XDG_DATA_HOME: folder('data'),
      XDG_CACHE_HOME: folder('cache'),
      XDG_RUNTIME_DIR: folder('runtime', 0o700),
      TMPDIR: folder('tmp'),
      ProgramData: folder('programdata'),
      NO_AT_BRIDGE: '1',
      // Xvfb has no GPU: software rendering without the compositing path.
      WEBKIT_DISABLE_COMPOSITING_MODE: '1',
      LIBGL_ALWAYS_SOFTWARE: '1',
    };
    const bus = startGroup('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { env });
    stoppers.push(() => bus.stop());
    env.DBUS_SESSION_BUS_ADDRESS = await waitFor(() => bus.stdout.trim().split('\n')[0], {
      timeout: 20000, what: 'the D-Bus session bus',
    });
    if (windowManager) {
      const openbox = startGroup('openbox', ['--sm-disable'], { env });
      stoppers.push(() => openbox.stop());
      await waitFor(async () => {
        const { stdout } = await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env });
        return stdout.includes('window id');
      }, { timeout: 30000, what: 'openbox to manage the screen' });
    }
    Object.assign(session, { display, env });
    if (server) {
      session.server = await startDemoServer(server);
      stoppers.push(() => session.server.close());
    }
  } catch (error) {
    for (const stop of stoppers.reverse()) await stop();
    throw error;
  }

  const programs = [];
  const x = async (command, args) => (await run(command, args, { env: session.env, timeout: 30000 })).stdout.trim();

  Object.assign(session, {
    // Starts a program with the session's environment (plus `env`); its output is kept on the handle.
    start(program, args = [], { env = {}, cwd = session.env.HOME } = {}) {
      const handle = startGroup(program, args, { env: { ...session.env, ...env }, cwd });
      programs.push(handle);
      return handle;
    },
    // The first visible window whose name matches, waiting for it to appear.
    async waitForWindow({ name = '.', pid, timeout = 60000 } = {}) {
      // xdotool matches any one condition unless told to require all: without --all a window of another
      // program with the same name would do.
      const args = ['search', '--sync', '--onlyvisible', '--all'];
      if (pid) args.push('--pid', String(pid));
      args.push('--name', name);
      const { stdout } = await run('xdotool', args, { env: session.env, timeout });
      return stdout.trim().split('\n')[0];
    },
    async windows(name = '.') {
      try {
        return (await x('xdotool', ['search', '--onlyvisible', '--name', name])).split('\n').filter(Boolean);
      } catch {
        return []; // xdotool exits 1 when nothing matches
      }
    },
    // Absolute geometry of a window as xwininfo reports it.
    async geometry(id) {
      const text = await x('xwininfo', ['-id', id]);
      const field = (label) => Number(text.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1]);
      return { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y'),
               width: field('Width'), height: field('Height') };
    },
    async screenSize() {
      const text = await x('xwininfo', ['-root']);
      return { width: Number(text.match(/Width:\s+(\d+)/)[1]), height: Number(text.match(/Height:\s+(\d+)/)[1]) };
    },
    // The window the window manager calls active (_NET_ACTIVE_WINDOW), as a decimal id like xdotool's.
    async activeWindow() {
      const text = await x('xprop', ['-root', '_NET_ACTIVE_WINDOW']);
      const match = text.match(/window id # (0x[0-9a-f]+)/i);
      return match ? String(Number.parseInt(match[1], 16)) : null;
    },
    async focusedWindow() {
      return x('xdotool', ['getwindowfocus']);
    },
    async activate(id) {
      await x('xdotool', ['windowactivate', '--sync', id]);
    },
    async minimize(id) {
      await x('xdotool', ['windowminimize', '--sync', id]);
    },
    // A left click at a point of the window.
    async click(id, left, top) {
      await x('xdotool', ['mousemove', '--window', id, '--sync', String(left), String(top), 'click', '1']);
    },
    // Keys in xdotool's notation ("ctrl+shift+q"), to the window or to whatever has the focus.
    async key(keys, { window } = {}) {
      await x('xdotool', ['key', ...(window ? ['--window', window] : []), '--clearmodifiers', keys]);
    },
    async screenshot(name = 'screen') {
      const file = path.join(session.dir, `${name}.png`);
      await x('import', ['-window', 'root', file]);
      return file;
    },
    // The JSON lines of a log file, [] while it does not exist.
    readLog(file) {
      if (!fs.existsSync(file)) return [];
      return fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
    },
    async waitForLog(file, test, options = {}) {
      return waitFor(() => session.readLog(file).find(test), options);
    },
    async stop() {
      for (const program of programs.reverse()) await program.stop();
      for (const stop of stoppers.reverse()) await stop();
      if (!process.env.PELORANT_KEEP_E2E) fs.rmSync(session.dir, { recursive: true, force: true });
    },
  });
  return session;
}
