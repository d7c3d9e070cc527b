// Opens the local screen in headless Chromium with a scripted fake of the shell's page API.
// The stored files come from tools/collect_ui.py, served by request interception at a local origin; server pages
// are answered by interception too, so nothing leaves the browser.
import { before, after } from 'node:test';
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { launchBrowser, pageWithPausedClock } from './browser.mjs';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const LOCAL = 'http://pelorant.invalid/';
export const SERVER = 'http://127.0.0.1:8931';
export const FOUND = { url: SERVER, server_version: '2.4.0', too_old: false };
export const SEARCHING = 'Buscando el servidor de tu clase…';
export const LOST = 'Se perdió la conexión con el servidor. Lo sigo buscando…';
export const NOT_FOUND = 'No encuentro el servidor de tu clase.';
export const DEFAULTS = ['http://pelorant', 'http://pelorant.local'];
// Answers that most tests share: the client's version, and no update.
export const base = { app_version: () => '0.1.3', check_update: () => null };

const TYPES = { html: 'text/html', js: 'text/javascript', css: 'text/css', svg: 'image/svg+xml',
  woff2: 'font/woff2', txt: 'text/plain' };

export async function collectStoredFiles() {
  const dir = mkdtempSync(join(tmpdir(), 'pelorant-ui-'));
  await promisify(execFile)('python3', [join(ROOT, 'tools/collect_ui.py'), '--root', ROOT, '--out', dir]);
  const keys = readFileSync(join(dir, 'keys.txt'), 'utf8').split('\n').filter(Boolean);
  return { dir, keys, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

const REJECT = Symbol('reject');
// A scripted answer that rejects the page's invoke promise with the value.
export const rejects = (value) => ({ [REJECT]: value });

export function deferred() {
  let resolve, reject;
  const promise = new Promise((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

// Waits on the real clock for a condition that the page reaches asynchronously; the limit is generous, so that a
// busy machine only makes the wait longer.
export async function until(condition, what) {
  for (const deadline = Date.now() + 30000; Date.now() < deadline;) {
    if (await condition()) return;
    await new Promise((r) => setTimeout(r, 20));
  }
  throw new Error(`timed out waiting for ${what}`);
}

// answers: command -> function (args, n) giving the reply (or a promise of it); n counts that command's calls
// from 0. A reply made with rejects() rejects the page's promise; a command without an entry never answers.
export async function openScreen(browser, stored, { query = '', answers = {}, colorScheme = 'light',
  viewport = { width: 1100, height: 760 }, history = [] } = {}) {
  const context = await browser.newContext({ colorScheme, viewport });
  // The page's clock stands still; tests move it on with runFor.
  const page = await pageWithPausedClock(context, { start: new Date('2025-09-01T08:00:00Z'),
                                                    pausedAt: new Date('2025-09-01T08:00:01Z') });
  const calls = [];
  const strays = [];
  await context.route('**/*', (route) => {
    strays.push(route.request().url());
    return route.abort();
  });
  await context.route(`${SERVER}/**`, (route) =>
    route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>aula</title>' }));
  await context.route(`${LOCAL}**`, (route) => {
    const path = new URL(route.request().url()).pathname;
    if (!stored.keys.includes(path)) {
      strays.push(route.request().url());
      return route.fulfill({ status: 404, body: '' });
    }
    return route.fulfill({ contentType: TYPES[path.split('.').pop()], body: readFileSync(join(stored.dir, path)) });
  });
  await page.exposeFunction('__fakeInvoke', async (command, args) => {
    const n = calls.filter((c) => c.command === command).length;
    calls.push({ command, args });
    if (!answers[command]) return new Promise(() => {});
    const reply = await answers[command](args, n);
    return reply && typeof reply === 'object' && REJECT in reply
      ? { ok: false, value: reply[REJECT] }
      : { ok: true, value: reply };
  });
  await page.addInitScript(() => {
    window.__pelorantShell = {
      core: {
        invoke: (command, args) =>
          window.__fakeInvoke(command, args).then((r) => (r.ok ? r.value : Promise.reject(r.value))),
      },
    };
    window.__asked = [];
    window.__pelorantAsk = async (command) => {
      window.__asked.push(command);
    };
  });
  for (const url of history) await page.goto(url);
  await page.goto(`${LOCAL}index.html${query}`);
  const commands = () => calls.map((c) => c.command);
  const count = (command) => calls.filter((c) => c.command === command).length;
  // Gives the page a moment of real time, for checks that something did not happen.
  const settle = async () => {
    for (let i = 0; i < 3; i++) {
      await page.evaluate(() => 0);
      await new Promise((r) => setTimeout(r, 30));
    }
  };
  return { page, calls, strays, commands, count, settle, close: () => context.close() };
}

// One browser and one set of stored files for a test file; open() gives a fresh screen in its own context.
export function screens() {
  const stored = {};
  let browser;
  before(async () => {
    // The browser starts while the files are collected; what did start is stopped again by after().
    const [files, launched] = await Promise.allSettled([collectStoredFiles(), launchBrowser()]);
    if (files.status === 'fulfilled') Object.assign(stored, files.value);
    if (launched.status === 'fulfilled') browser = launched.value;
    for (const result of [files, launched]) if (result.status === 'rejected') throw result.reason;
  });
  after(async () => {
    await browser?.close();
    stored.remove?.();
  });
  return { stored, open: (options) => openScreen(browser, stored, options) };
}

export const text = (screen, selector) => screen.page.locator(selector).textContent();
export const visible = (screen, selector) => screen.page.locator(selector).isVisible();
export const items = (screen) => screen.page.locator('#tried li').allTextContents();
