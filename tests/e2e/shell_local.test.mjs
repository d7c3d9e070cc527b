// The shell on its own local page: full screen, the page-script API, init scripts, replies, local origin.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { startSession, waitFor } from './harness.mjs';
import { startHost } from './host.mjs';

let session;
let host;
let window;

before(async () => {
  session = await startSession({ server: false });
  host = startHost(session);
  window = await session.waitForWindow({ name: '^Shell host$', pid: host.program.pid });
});
after(async () => session?.stop());

test('the full-screen window covers the whole screen', async () => {
  const screen = await session.screenSize();
  const geometry = await waitFor(async () => {
    const g = await session.geometry(window);
    return g.width === screen.width && g.height === screen.height ? g : null;
  }, { timeout: 30000, what: 'the window to cover the screen' });
  assert.deepEqual(geometry, { x: 0, y: 0, ...screen });
  await host.waitFor((e) => e.event === 'load-finished', 'the page to load');
  const shot = await session.screenshot('fullscreen');
  assert.ok(fs.statSync(shot).size > 1000);
});

test('the page-script API is in place before the page and cannot be replaced', async () => {
  const report = await host.report('local');
  assert.equal(report.api, 'object');
  assert.deepEqual(report.apiDescriptor, { writable: false, configurable: false });
  assert.equal(report.apiSurvives, true);
  assert.deepEqual(report.areas, ['core', 'app', 'event', 'image', 'menu', 'path', 'resources', 'tray', 'webview',
                                  'window', 'updater']);
  assert.deepEqual(report.updater, ['check', 'download', 'install', 'downloadAndInstall']);
  assert.equal(report.prototypeFrozen, false);
  // The window's own init script ran in the main frame before the page's script.
  assert.deepEqual(report.initBeforePage, ['init']);
});

test('frames get the global page scripts but not the main frame\'s init script', async () => {
  const frame = await host.report('frame');
  assert.equal(frame.api, 'object');
  assert.equal(frame.init, null);
  const call = host.events().find((e) => e.event === 'report' && e.report.kind === 'frame');
  assert.equal(call.page_url, 'pelorant://pelorant.invalid/frame.html');
});

test('invoke resolves with the JSON value of the reply and rejects with the failure value', async () => {
  const report = await host.report('local');
  const page = 'pelorant://pelorant.invalid/index.html';
  const [echo, refused, slow] = report.results;
  assert.deepEqual(echo, { cmd: 'echo', ok: true, value: {
    command: 'echo', args: { a: [1, 'dos', null], b: { 'ñ': true } }, raw: false, page_url: page, window: 'main',
    webview: 'main' } });
  // Member order survives the trip both ways.
  assert.equal(JSON.stringify(echo.value),
    `{"command":"echo","args":{"a":[1,"dos",null],"b":{"ñ":true}},"raw":false,"page_url":"${page}",` +
    '"window":"main","webview":"main"}');
  assert.deepEqual(refused, { cmd: 'refused', ok: false, value: 'Command refused not allowed by ACL' });
  // Answered from a worker thread.
  assert.equal(slow.ok, true);
  assert.equal(slow.value.command, 'slow');
  assert.deepEqual(report.raw.args, [1, 2, 255]);
  assert.equal(report.raw.raw, true);
  assert.equal(report.updaterCheck.command, 'plugin:updater|check');
});

test('the local origin answers 404 for unknown paths and sends no content security policy', async () => {
  const report = await host.report('local');
  assert.equal(report.fetchError, undefined);
  assert.equal(report.fetchIndex.status, 200);
  assert.equal(report.fetchIndex.csp, null);
  assert.equal(report.fetchMissing.status, 404);
});
