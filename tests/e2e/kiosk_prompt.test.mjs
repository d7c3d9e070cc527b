// The kiosk lock's prompt against a page that works on the teacher: under a flood of large calls the keys still
// open the prompt at once and the password quits; the prompt's line names the action it unlocks, so that a page
// that passes one action off as another is seen through; and after a lost connection the local screen's address
// form changes the server only with the teacher's password.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { startSession, waitFor } from './harness.mjs';
import { hostileFiles } from './hostile_files.mjs';
import { startDemoServer } from '../../tools/demo_server.mjs';
import { localScreen, startClient, waitForPrompt } from './client.mjs';

const run = promisify(execFile);
const password = 'secreto';
const hostile = fs.readFileSync(new URL('../fixtures/hostile_page.html', import.meta.url), 'utf8');
// The server's start page sends the window on to the hostile page in the mode the test wants.
const hostilePages = (mode) => ({ '/': `<!doctype html><script>location.replace('/aula?${mode}')</script>`,
                                  '/aula': hostile });

async function lockedClient(session) {
  const client = await startClient(session, [`--server=${session.server.url}`]);
  const set = client.again([`--fijar-clave=${password}`]);
  assert.deepEqual(await set.exit(60000), { code: 0, signal: null });
  return client;
}

const reports = (session, event) => session.server.reports().filter((report) => report.event === event);

async function type(session, text) {
  await run('xdotool', ['type', '--delay', '30', text], { env: session.env, timeout: 30000 });
}

async function fullscreen(session, window) {
  const { stdout } = await run('xprop', ['-id', window, '_NET_WM_STATE'], { env: session.env, timeout: 30000 });
  return stdout.includes('_NET_WM_STATE_FULLSCREEN');
}

// The pixels of the prompt's card above its field, where the action line and the label lie: the field is the
// first row, from the top of a box round the window's centre, that is mostly white. The field's blinking caret
// and the message line below it are left out, so two prompts with the same line give the same pixels.
async function promptHead(session, window) {
  const { x, y, width, height } = await session.geometry(window);
  const box = { w: 480, h: 440 };
  const { stdout } = await run('import', ['-window', 'root', '-crop',
    `${box.w}x${box.h}+${x + Math.round((width - box.w) / 2)}+${y + Math.round((height - box.h) / 2)}`,
    '-depth', '8', 'rgb:-'],
  { env: session.env, timeout: 30000, encoding: 'buffer', maxBuffer: 16 * 1024 * 1024 });
  const row = box.w * 3;
  for (let top = 0; top < box.h; top++) {
    let white = 0;
    for (let i = top * row; i < (top + 1) * row; i += 3) {
      if (stdout[i] > 245 && stdout[i + 1] > 245 && stdout[i + 2] > 245) white++;
    }
    if (white > 250) return stdout.subarray(0, top * row);
  }
  throw new Error('no prompt field in the middle of the window');
}

test('under a flood of large calls, Ctrl+Shift+Q opens the prompt within seconds and the password quits with 0',
  { timeout: 240000 }, async (t) => {
    const session = await startSession({ server: { pages: hostilePages('flood'), files: hostileFiles } });
    try {
      const client = await lockedClient(session);
      const window = await client.window();
      // The flood is on, and each of its calls is refused whole.
      const flooding = await session.server.waitFor(() => {
        const last = reports(session, 'flood').at(-1);
        return last && last.extra.answered >= 4 ? last.extra : null;
      }, 120000, 'the flood to be answered');
      assert.deepEqual(Object.keys(flooding.refusals), ['the call is larger than 16 KiB'], JSON.stringify(flooding));
      // A while in full swing before the teacher comes.
      await new Promise((resolve) => setTimeout(resolve, 5000));

      await session.activate(window);
      const pressed = Date.now();
      await session.key('ctrl+shift+q');
      await waitForPrompt(session, true, 20000);
      const shown = Date.now() - pressed;
      await type(session, password);
      await session.key('Return');
      assert.deepEqual(await client.program.exit(30000), { code: 0, signal: null });
      t.diagnostic(`prompt after ${shown} ms, the client ended ${Date.now() - pressed} ms after the key`);
      const last = reports(session, 'flood').at(-1).extra;
      t.diagnostic(`calls sent ${last.sent}, answered ${last.answered}`);
      assert.deepEqual(Object.keys(last.refusals), ['the call is larger than 16 KiB']);
    } finally {
      await session.stop();
    }
  });

test('the prompt names the action it unlocks: a page that asks for leaving full screen where the teacher means ' +
     'to quit gets a prompt that says so, and the password does only that', { timeout: 240000 }, async () => {
  const session = await startSession({ server: { pages: hostilePages('swap'), files: hostileFiles } });
  try {
    const client = await lockedClient(session);
    const window = await client.window();
    await session.server.waitFor(() => reports(session, 'shown')[0], 60000, 'the hostile page');
    await session.activate(window);
    const headOf = async (open) => {
      await open();
      await waitForPrompt(session);
      const head = await promptHead(session, window);
      await session.key('Escape');
      await waitForPrompt(session, false);
      return head;
    };
    const quit = await headOf(() => session.key('ctrl+shift+q'));
    const leave = await headOf(() => session.key('F11'));
    assert.notDeepEqual(leave, quit, 'quitting and leaving full screen have lines of their own');

    // The page's own "Cerrar Pelorant" where the exit bar shows.
    const { width } = await session.screenSize();
    await session.click(window, Math.round(width / 2), 10);
    await session.server.waitFor(() => reports(session, 'swapped')[0], 30000, 'the page to ask');
    await waitForPrompt(session);
    const asked = await promptHead(session, window);
    assert.deepEqual(asked, leave, 'the line says leaving full screen');
    await type(session, password);
    await session.key('Return');
    await waitFor(async () => !(await fullscreen(session, window)), { timeout: 30000, what: 'full screen off' });
    assert.ok(client.program.running, 'the password did not quit');

    await session.activate(window);
    await session.key('ctrl+shift+q');
    await waitForPrompt(session);
    await type(session, password);
    await session.key('Return');
    assert.deepEqual(await client.program.exit(30000), { code: 0, signal: null });
  } finally {
    await session.stop();
  }
});

test('after a lost connection, an address typed into the local screen\'s form changes the server only with the ' +
     'teacher\'s password', { timeout: 300000 }, async () => {
  const session = await startSession();
  const other = await startDemoServer();
  try {
    const client = await lockedClient(session);
    const stored = path.join(client.roaming, 'servidor.txt');
    await client.waitForLocation((href) => href === `${session.server.url}/?equipo=compartido`, 'the server page');
    session.server.config.down = true;
    await client.waitForLocation((href) => href === `${localScreen}?sin_conexion=1`, 'the local screen', 90000);
    await client.waitForPage("!document.getElementById('manual').hidden", 'the address form');

    // Without the password: the prompt closed, nothing probed, stored or chosen.
    await client.typeInto('#addr', other.url);
    await session.key('Return');
    await waitForPrompt(session);
    await session.key('Escape');
    await waitForPrompt(session, false);
    const refusal = 'Hace falta la clave del docente para cambiar de servidor.';
    await client.waitForPage(`document.getElementById('err').textContent === ${JSON.stringify(refusal)}`,
                             'the refusal under the form');
    assert.equal(fs.existsSync(stored), false, 'servidor.txt was not written');
    assert.deepEqual(other.requests(), [], 'the typed server was never asked');
    assert.equal(await client.location(), `${localScreen}?sin_conexion=1`);

    // With it: probed, stored, chosen and opened.
    await client.typeInto('#addr', other.url);
    await session.key('Return');
    await waitForPrompt(session);
    await type(session, password);
    await session.key('Return');
    await client.waitForLocation((href) => href.startsWith(`${other.url}/`), 'the typed server\'s page');
    assert.equal(fs.readFileSync(stored, 'utf8'), other.url);
    await client.stop();
  } finally {
    await other.close();
    await session.stop();
  }
});
