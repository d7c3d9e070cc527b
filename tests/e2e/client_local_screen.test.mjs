// The real client's local screen with the demo classroom server: the hand-over, the address typed into the
// box, what a server page may do, the connection watch, and the local screen's own files.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startSession } from './harness.mjs';
import { startDemoServer } from '../../tools/demo_server.mjs';
import { freePort } from './inspector.mjs';
import { startClient, localScreen, defaultAddresses, requestLines, withServerConfig } from './client.mjs';

let session;
before(async () => { session = await startSession(); });
after(async () => session?.stop());

const pings = (server) => server.requests().filter((r) => r.path === '/api/v1/ping').length;

test('the client pings the server, then opens its start page as a shared PC', async (t) => {
  const { server } = session;
  const before = server.requests().length;
  const client = await startClient(session, [`--server=${server.url}`]);
  t.after(() => client.stop());
  await server.waitFor(() => requestLines(server).slice(before).includes('GET /?equipo=compartido'), 60000,
                       'the start page');
  const lines = requestLines(server).slice(before);
  assert.equal(lines[0], 'GET /api/v1/ping');
  assert.ok(!lines.includes('GET /'), lines.join('\n'));
  await client.waitForLocation((href) => href === `${server.url}/?equipo=compartido`, 'the server page');
});

test('with --personal the client opens the start page without the shared query', async (t) => {
  const { server } = session;
  const before = server.requests().length;
  const client = await startClient(session, ['--personal', `--server=${server.url}`]);
  t.after(() => client.stop());
  await server.waitFor(() => requestLines(server).slice(before).includes('GET /'), 60000, 'the start page');
  const lines = requestLines(server).slice(before);
  assert.equal(lines[0], 'GET /api/v1/ping');
  assert.ok(!lines.includes('GET /?equipo=compartido'), lines.join('\n'));
});

test('the local screen loads its style sheet, logo and fonts from the local origin', async (t) => {
  const client = await startClient(session, ['--personal']);
  t.after(() => client.stop());
  await client.waitForLocation((href) => href === localScreen, 'the local screen');
  // Fonts load when text first needs them (the form shows once the first search failed), so the page is read
  // once every face and the logo have settled.
  const page = await client.waitForPage(`document.fonts.ready.then(() => {
    const logo = document.querySelector('.logo');
    if ([...document.fonts].some((face) => face.status === 'unloaded' || face.status === 'loading') ||
        !logo.complete) return null;
    const sheet = document.styleSheets[0];
    const faces = [...sheet.cssRules].filter((rule) => rule instanceof CSSFontFaceRule).map((rule) => ({
      family: rule.style.getPropertyValue('font-family').replaceAll('"', ''),
      weight: rule.style.getPropertyValue('font-weight'),
      src: new URL(rule.style.getPropertyValue('src').match(/url\\("?([^")]+)"?\\)/)[1], sheet.href).href,
    }));
    return { sheet: sheet.href, faces, logo: logo.naturalWidth > 0 ? logo.currentSrc : null,
             loaded: [...document.fonts].map((face) => face.family.replaceAll('"', '') + ' ' + face.weight + ' ' +
                                                         face.status) };
  })`, 'the fonts');
  const root = 'pelorant://pelorant.invalid/';
  assert.equal(page.sheet, `${root}style.css`);
  assert.equal(page.logo, `${root}icono.svg`);
  const face = (family, weight, file) => ({ family, weight, src: `${root}fonts/${file}-latin-${weight}-normal.woff2` });
  assert.deepEqual(page.faces, [
    face('Bricolage Grotesque', '800', 'bricolage-grotesque'),
    face('Atkinson Hyperlegible', '400', 'atkinson-hyperlegible'),
    face('Atkinson Hyperlegible', '700', 'atkinson-hyperlegible'),
    face('IBM Plex Mono', '400', 'ibm-plex-mono'),
  ]);
  assert.deepEqual(page.loaded, ['Bricolage Grotesque 800 loaded', 'Atkinson Hyperlegible 400 loaded',
                                 'Atkinson Hyperlegible 700 loaded', 'IBM Plex Mono 400 loaded']);

  // Every stored file is served at the local origin; other paths are not.
  const stored = ['index.html', 'app.js', 'style.css', 'icono.svg',
    'fonts/atkinson-hyperlegible-latin-400-normal.woff2', 'fonts/atkinson-hyperlegible-latin-700-normal.woff2',
    'fonts/bricolage-grotesque-latin-800-normal.woff2', 'fonts/ibm-plex-mono-latin-400-normal.woff2',
    'fonts/bricolage-grotesque-latin-700-normal.woff2', 'fonts/ibm-plex-mono-latin-600-normal.woff2',
    'fonts/LICENSE-atkinson-hyperlegible.txt', 'fonts/LICENSE-bricolage-grotesque.txt',
    'fonts/LICENSE-ibm-plex-mono.txt'];
  const statuses = await client.evaluate(`Promise.all(${JSON.stringify([...stored, 'fonts/', 'nothing.css'])}
    .map((file) => fetch(file).then((answer) => answer.status)))`);
  assert.deepEqual(statuses, [...stored.map(() => 200), 404, 404]);
  assert.deepEqual(session.server.requests().filter((r) => /\.(css|svg|woff2|js)$|fonts/.test(r.path)), []);
  await session.screenshot('local-screen-fonts');
});

test('with no server the defaults are listed, and a typed address connects and is stored', async (t) => {
  const client = await startClient(session);
  t.after(() => client.stop());
  const tried = await client.waitForPage(`(() => {
    const items = [...document.querySelectorAll('#tried li')].map((item) => item.textContent);
    return items.length > 0 && !document.getElementById('manual').hidden ? items : null;
  })()`, 'the tried addresses');
  assert.deepEqual(tried, defaultAddresses);

  // An address where nothing answers: the message under the box, nothing stored.
  const nobody = await freePort();
  await client.typeInto('#addr', ` 127.0.0.1:${nobody}/`);
  await session.key('Return');
  const message = await client.waitForPage("!document.getElementById('err').hidden && " +
                                           "document.getElementById('err').textContent", 'the error line');
  assert.equal(message, `http://127.0.0.1:${nobody} no responde como un servidor de Pelorant.`);
  assert.equal(fs.existsSync(path.join(client.roaming, 'servidor.txt')), false);

  const server = await startDemoServer();
  try {
    const typed = `127.0.0.1:${server.port}`;
    await client.typeInto('#addr', typed);
    await session.key('Return');
    await server.waitFor(() => requestLines(server).includes('GET /?equipo=compartido'), 60000, 'the start page');
    assert.equal(requestLines(server)[0], 'GET /api/v1/ping');
    assert.equal(fs.readFileSync(path.join(client.roaming, 'servidor.txt'), 'utf8'), server.url);
    await client.waitForLocation((href) => href === `${server.url}/?equipo=compartido`, 'the server page');
  } finally {
    await server.close();
  }
});

test('a server page gets kiosk_active only, and may navigate within its own origin only', async (t) => {
  const other = await startDemoServer();
  const page = `<!doctype html><meta charset="utf-8"><title>Aula</title><script>
    (async () => {
      const results = [];
      for (const command of ['kiosk_active', 'app_version', 'find_server']) {
        try {
          results.push({ command, ok: true, value: await window.__pelorantShell.core.invoke(command, {}) });
        } catch (value) {
          results.push({ command, ok: false, value });
        }
      }
      await fetch('/report', { method: 'POST', body: JSON.stringify({ page: 'start', results }) });
      location.href = ${JSON.stringify(`${other.url}/elsewhere`)};
      // A refused navigation leaves no trace, so the page waits a while before it shows that it stayed.
      setTimeout(async () => {
        await fetch('/report', { method: 'POST', body: JSON.stringify({ page: 'stayed', at: location.href }) });
        location.href = '/inside';
      }, 2000);
    })();
  </script>`;
  try {
    const pages = { '/': page, '/inside': '<!doctype html><title>Dentro</title>' };
    await withServerConfig(session, { pages }, async (server) => {
      const client = await startClient(session, [`--server=${server.url}`]);
      t.after(() => client.stop());
      const start = await server.waitFor(() => server.reports().find((r) => r.page === 'start'), 60000, 'the calls');
      assert.deepEqual(start.results, [
        { command: 'kiosk_active', ok: true, value: false },
        { command: 'app_version', ok: false, value: 'Command app_version not allowed by ACL' },
        { command: 'find_server', ok: false, value: 'Command find_server not allowed by ACL' },
      ]);
      const stayed = await server.waitFor(() => server.reports().find((r) => r.page === 'stayed'), 60000, 'the stay');
      assert.equal(stayed.at, `${server.url}/?equipo=compartido`);
      await server.waitFor(() => requestLines(server).includes('GET /inside'), 60000, 'the page within the origin');
      await client.waitForLocation((href) => href === `${server.url}/inside`, 'the page within the origin');
      assert.deepEqual(other.requests(), []);
    });
  } finally {
    await other.close();
  }
});

test('when the server stops answering, the third failed probe brings back the local screen', async (t) => {
  await withServerConfig(session, {}, async (server) => {
    const client = await startClient(session, [`--server=${server.url}`]);
    t.after(() => client.stop());
    await client.waitForLocation((href) => href === `${server.url}/?equipo=compartido`, 'the server page');
    const answered = pings(server);
    server.config.ping = false;
    await client.waitForLocation((href) => href === `${localScreen}?sin_conexion=1`, 'the local screen', 90000);
    const failed = pings(server) - answered;
    assert.ok(failed >= 3, `unanswered probes before the switch: ${failed}`);
    // The server page was replaced, not left in the history.
    assert.equal(await client.evaluate('history.length'), 1);
    const lost = 'Se perdió la conexión con el servidor. Lo sigo buscando…';
    await client.waitForPage(`document.getElementById('status').textContent === ${JSON.stringify(lost)}`,
                             'the lost-connection text');
    // The local screen goes on searching and hands the window back once the server answers again.
    server.config.ping = true;
    await client.waitForLocation((href) => href === `${server.url}/?equipo=compartido`, 'the server page again');
  });
});

test('a page under /play/ stays however many probes fail', async (t) => {
  const pages = { '/': "<!doctype html><script>location.replace('/play/juego')</script>",
                  '/play/juego': '<!doctype html><title>Juego</title><p>Jugando</p>' };
  await withServerConfig(session, { pages }, async (server) => {
    const client = await startClient(session, [`--server=${server.url}`]);
    t.after(() => client.stop());
    await client.waitForLocation((href) => href === `${server.url}/play/juego`, 'the play page');
    const answered = pings(server);
    server.config.ping = false;
    // The fourth probe starts 5 s after the third failed, which would have switched any other page.
    await server.waitFor(() => pings(server) - answered >= 4, 90000, 'four probes');
    assert.equal(await client.location(), `${server.url}/play/juego`);
  });
});

test('the web view\'s error page under a /play/ address goes back to the local screen once three probes failed',
  async (t) => {
    const pages = { '/play/x': '<!doctype html><title>Juego</title><p id="play">Jugando</p>' };
    await withServerConfig(session, { pages }, async (server) => {
      const client = await startClient(session, [`--server=${server.url}`]);
      t.after(() => client.stop());
      await client.waitForLocation((href) => href === `${server.url}/?equipo=compartido`, 'the server page');
      await client.evaluate(`location.assign(${JSON.stringify(`${server.url}/play/x`)})`);
      await client.waitForPage("document.getElementById('play') !== null", 'the play page');

      // The server goes down while the play page reloads: the web view shows its own error page.
      server.config.down = true;
      await client.evaluate('location.reload()');
      await client.waitForPage("document.getElementById('play') === null && document.body.innerText.length > 0",
                               'the error page');
      await client.waitForLocation((href) => href === `${localScreen}?sin_conexion=1`, 'the local screen', 90000);
      // The local screen hands the window over again once the server is back.
      server.config.down = false;
      await client.waitForLocation((href) => href === `${server.url}/?equipo=compartido`, 'the server page again');
    });
  });
