// The Windows backend's dialog refusal script (shell/webview2/dialog_refusal.js) in headless Chromium, the engine of
// the WebView2 runtime, in every frame as the backend adds it while the lock is on: no file chooser opens from a
// file input (clicked, through its label, by the keyboard, by click() or showPicker()), in the page or in a frame;
// the File System Access pickers refuse, and print is a fixed no-op. Without the script the same clicks open the
// chooser, so each case shows the script's work.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { useBrowser } from './browser.mjs';

const script = readFileSync(new URL('../../shell/webview2/dialog_refusal.js', import.meta.url), 'utf8');
const form = `<input id="file" type="file" style="display:block;width:300px;height:40px">
<label id="label" for="file" style="display:block;height:40px">Adjuntar</label>
<button id="scripted" onclick="document.getElementById('file').click()" style="height:40px">Subir</button>
<input id="text" style="display:block">`;
const pages = {
  '/': `<!doctype html><html><body>${form}<iframe id="frame" src="/frame" style="width:600px;height:300px">
    </iframe></body></html>`,
  '/frame': `<!doctype html><html><body>${form}</body></html>`,
};

const browser = useBrowser();

async function openPage(withScript) {
  const context = await browser.newContext();
  await context.route(/^http:\/\/aula\.test\//, (route) =>
    route.fulfill({ contentType: 'text/html', body: pages[new URL(route.request().url()).pathname] ?? '' }));
  if (withScript) await context.addInitScript({ content: script });
  const page = await context.newPage();
  await page.goto('http://aula.test/');
  await page.frameLocator('#frame').locator('#file').waitFor();
  return { context, page };
}

// Whether `act` opens a file chooser within a second.
async function opensChooser(page, act) {
  const chooser = page.waitForEvent('filechooser', { timeout: 1000 }).then(() => true, () => false);
  await act();
  return chooser;
}

test('a file input opens no chooser in the page or its frame, however it is activated; without the script it does',
     async () => {
  for (const withScript of [false, true]) {
    const { context, page } = await openPage(withScript);
    const frame = page.frameLocator('#frame');
    const roads = {
      'a click': (root) => root.locator('#file').click(),
      'its label': (root) => root.locator('#label').click(),
      'a button whose click() clicks it': (root) => root.locator('#scripted').click(),
      'the space bar': async (root) => {
        await root.locator('#file').focus();
        await page.keyboard.press('Space');
      },
    };
    for (const [road, act] of Object.entries(roads)) {
      for (const [where, root] of [['page', page], ['frame', frame]]) {
        assert.equal(await opensChooser(page, () => act(root)), !withScript, `${road} in the ${where}`);
      }
    }
    if (withScript) {
      assert.equal(await opensChooser(page, () => page.click('#text')), false);
      const picker = await page.evaluate(async () => {
        // With the pupil's activation, as a button's handler would call it.
        try {
          document.getElementById('file').showPicker();
          return 'opened';
        } catch (error) {
          return error.name;
        }
      });
      assert.equal(picker, 'NotAllowedError');
    }
    await context.close();
  }
});

test('the File System Access pickers refuse and print is a fixed no-op that the page cannot put back', async () => {
  const { context, page } = await openPage(true);
  for (const target of [page, page.frames().find((f) => f.url().endsWith('/frame'))]) {
    const answers = await target.evaluate(async () => {
      const out = {};
      for (const name of ['showOpenFilePicker', 'showSaveFilePicker', 'showDirectoryPicker']) {
        if (!(name in window)) continue;
        out[name] = await window[name]().then(() => 'opened', (error) => error.name);
      }
      const original = window.print;
      try {
        window.print = () => 'page';
      } catch {}
      try {
        delete window.print;
      } catch {}
      out.print = [window.print === original, window.print() === undefined];
      return out;
    });
    assert.deepEqual(answers.print, [true, true]);
    for (const name of ['showOpenFilePicker', 'showSaveFilePicker', 'showDirectoryPicker']) {
      if (name in answers) assert.equal(answers[name], 'NotAllowedError', name);
    }
  }
  await context.close();
});
