import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { screens, deferred, rejects, until, text, visible, base, SEARCHING, DEFAULTS, ROOT } from './local_screen.mjs';

const { open, stored } = screens();

test('the stored files are the thirteen of the table, app.js with CRLF and its hash over LF', () => {
  assert.deepEqual(stored.keys, [
    '/index.html', '/app.js', '/style.css', '/icono.svg',
    '/fonts/atkinson-hyperlegible-latin-400-normal.woff2', '/fonts/atkinson-hyperlegible-latin-700-normal.woff2',
    '/fonts/bricolage-grotesque-latin-800-normal.woff2', '/fonts/ibm-plex-mono-latin-400-normal.woff2',
    '/fonts/bricolage-grotesque-latin-700-normal.woff2', '/fonts/ibm-plex-mono-latin-600-normal.woff2',
    '/fonts/LICENSE-atkinson-hyperlegible.txt', '/fonts/LICENSE-bricolage-grotesque.txt',
    '/fonts/LICENSE-ibm-plex-mono.txt',
  ]);
  const script = readFileSync(join(stored.dir, 'app.js'));
  assert.deepEqual(script, readFileSync(join(ROOT, 'ui/app.js')));
  assert.equal(script.toString().split('\r\n').join('').includes('\n'), false, 'every line ends in CRLF');
  const lf = script.toString().replaceAll('\r\n', '\n');
  const hash = createHash('sha256').update(lf).digest('base64');
  assert.equal(readFileSync(join(stored.dir, 'script_hash.txt'), 'utf8').trim(), hash);
  for (const family of ['atkinson-hyperlegible', 'bricolage-grotesque', 'ibm-plex-mono']) {
    const licence = readFileSync(join(stored.dir, `fonts/LICENSE-${family}.txt`), 'utf8');
    assert.match(licence, /^Copyright /);
    assert.match(licence, /SIL OPEN FONT LICENSE Version 1\.1/);
  }
});

test('the page loads its fonts and colours from the stored files in both schemes', async () => {
  for (const [scheme, background] of [['light', 'rgb(233, 239, 236)'], ['dark', 'rgb(35, 27, 29)']]) {
    const search = deferred();
    const screen = await open({ colorScheme: scheme, answers: { ...base, find_server: () => search.promise } });
    try {
      await until(() => screen.count('find_server') === 1, 'the search');
      assert.equal(await text(screen, '#status'), SEARCHING);
      search.resolve(rejects(DEFAULTS));
      await until(() => visible(screen, '#manual'), 'the address form');
      const faces = await screen.page.evaluate(async () => {
        await document.fonts.ready;
        return [...document.fonts].map((f) => `${f.family} ${f.weight} ${f.status}`).sort();
      });
      assert.deepEqual(faces, ['Atkinson Hyperlegible 400 loaded', 'Atkinson Hyperlegible 700 loaded',
        'Bricolage Grotesque 800 loaded', 'IBM Plex Mono 400 loaded']);
      const colour = await screen.page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      assert.equal(colour, background);
      assert.deepEqual(screen.strays, []);
    } finally {
      await screen.close();
    }
  }
});
