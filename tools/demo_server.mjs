#!/usr/bin/env node
// The demo classroom server: answers the ping, serves a start page whose script calls the shell's invoke for a
// list of commands and posts the answers back, and records every request for the tests.
//
//   node tools/demo_server.mjs [--port=N] [--version=V]     (prints "listening on http://127.0.0.1:N")
//
// Control API (under /__control/, never recorded):
//   GET  /__control/requests      every recorded request: {method, path, query, headers, body}
//   GET  /__control/reports       every report the pages posted to /report
//   POST /__control/config        merges a JSON object into the configuration (see `defaults`)
//   POST /__control/reset         forgets the recorded requests and reports
//   POST /__control/release       answers the held requests and holds no more (see `hold`)
import http from 'node:http';
import { pathToFileURL } from 'node:url';

const defaults = {
  version: '1.0.0',
  api: 1,
  // false: pings get no answer at all (the connection stays open until the server stops).
  ping: true,
  // Commands the start page invokes when its query names none: [[command, args], ...].
  calls: [['kiosk_active', {}]],
  // The update manifest at /api/v1/desktop/latest.json (null: 404) and further files, path -> {type, body}
  // with body as text or {base64}, and optionally a status (200) and further headers.
  manifest: null,
  files: {},
  // Extra HTML pages, path -> text.
  pages: {},
  // Paths whose requests are recorded at once but answered only on release, so that a test can look at the
  // client while it waits.
  hold: [],
  // true: the server is as good as down: every request but the control ones has its connection closed
  // unanswered (and is not recorded).
  down: false,
};

const startPage = `<!doctype html>
<html lang="es"><head><meta charset="utf-8"><title>Aula de demostración</title></head>
<body><h1>Aula de demostración</h1><p id="state">…</p><ul id="answers"></ul>
<script>
(async function () {
  var query = new URLSearchParams(location.search);
  var calls = query.has('calls') ? JSON.parse(query.get('calls')) : __DEFAULT_CALLS__;
  var shell = window.__pelorantShell;
  var report = { page: location.href, api: typeof shell, updater: !!(shell && shell.updater),
                 init: window.__hostInit || null, results: [] };
  for (var i = 0; shell && i < calls.length; i++) {
    var call = calls[i];
    try {
      report.results.push({ cmd: call[0], ok: true, value: await shell.core.invoke(call[0], call[1]) });
    } catch (error) {
      report.results.push({ cmd: call[0], ok: false, value: error });
    }
  }
  report.results.forEach(function (result) {
    var item = document.createElement('li');
    item.textContent = result.cmd + (result.ok ? ' → ' : ' ✗ ') + JSON.stringify(result.value);
    document.getElementById('answers').appendChild(item);
  });
  document.getElementById('state').textContent = shell ? 'Respuestas:' : 'Sin acceso al programa';
  await fetch('/report', { method: 'POST', headers: { 'content-type': 'application/json' },
                           body: JSON.stringify(report) });
})();
</script></body></html>
`;

export async function startDemoServer(options = {}) {
  const config = { ...defaults, ...options };
  const requests = [];
  const reports = [];
  const waiting = new Set();
  const held = [];

  function send(res, status, type, body, headers = {}) {
    res.writeHead(status, { 'content-type': type, 'cache-control': 'no-store', ...headers });
    res.end(body);
  }
  const json = (res, status, value) => send(res, status, 'application/json', JSON.stringify(value));

  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.on('end', () => {
      const body = Buffer.concat(chunks).toString('utf8');
      if (url.pathname.startsWith('/__control/')) return control(url, req, res, body);
      if (config.down) return req.socket.destroy();
      requests.push({ method: req.method, path: url.pathname, query: url.search, headers: req.headers, body });
      for (const wake of waiting) wake();
      if (config.hold.includes(url.pathname)) return held.push(() => serve(url, req, res, body));
      serve(url, req, res, body);
    });
  });

  function control(url, req, res, body) {
    if (url.pathname === '/__control/requests') return json(res, 200, requests);
    if (url.pathname === '/__control/reports') return json(res, 200, reports);
    if (url.pathname === '/__control/config' && req.method === 'POST') {
      try {
        Object.assign(config, JSON.parse(body || '{}'));
      } catch {
        return json(res, 400, { error: 'not JSON' });
      }
      return json(res, 200, config);
    }
    if (url.pathname === '/__control/release' && req.method === 'POST') {
      release();
      return json(res, 200, {});
    }
    if (url.pathname === '/__control/reset' && req.method === 'POST') {
      requests.length = 0;
      reports.length = 0;
      return json(res, 200, {});
    }
    json(res, 404, { error: 'unknown control path' });
  }

  function serve(url, req, res, body) {
    if (url.pathname === '/api/v1/ping') {
      if (!config.ping) return; // no answer: the request stays open
      return json(res, 200, { app: 'pelorant', version: config.version, api: config.api });
    }
    if (url.pathname === '/report' && req.method === 'POST') {
      try {
        reports.push(JSON.parse(body));
      } catch {
        reports.push({ unreadable: body });
      }
      for (const wake of waiting) wake();
      return json(res, 200, {});
    }
    if (url.pathname === '/api/v1/desktop/latest.json') {
      if (config.manifest === null) return json(res, 404, { error: 'no update' });
      return json(res, 200, config.manifest);
    }
    const file = config.files[url.pathname];
    if (file) {
      const content = typeof file.body === 'string' ? file.body : Buffer.from(file.body.base64, 'base64');
      return send(res, file.status || 200, file.type || 'application/octet-stream', content, file.headers);
    }
    const page = config.pages[url.pathname];
    if (page !== undefined) return send(res, 200, 'text/html; charset=utf-8', page);
    if (url.pathname === '/') {
      return send(res, 200, 'text/html; charset=utf-8', startPage.replace('__DEFAULT_CALLS__', () => JSON.stringify(config.calls)));
    }
    send(res, 404, 'text/plain; charset=utf-8', 'Not Found');
  }

  function release() {
    config.hold = [];
    for (const answer of held.splice(0)) answer();
  }

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port || 0, '127.0.0.1', resolve);
  });
  const port = server.address().port;
  return {
    port,
    url: `http://127.0.0.1:${port}`,
    config,
    requests: () => requests.slice(),
    reports: () => reports.slice(),
    release,
    // Resolves with the first value of `test()` that is truthy, checked at every request; fails after `timeout`.
    waitFor(test, timeout = 30000, what = 'the demo server condition') {
      return new Promise((resolve, reject) => {
        const check = () => {
          const value = test();
          if (!value) return;
          waiting.delete(check);
          clearTimeout(timer);
          resolve(value);
        };
        const timer = setTimeout(() => {
          waiting.delete(check);
          reject(new Error(`timed out waiting for ${what}`));
        }, timeout);
        waiting.add(check);
        check();
      });
    },
    close() {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const arg = (name) => process.argv.find((a) => a.startsWith(`--${name}=`))?.slice(name.length + 3);
  const server = await startDemoServer({ port: Number(arg('port') || 0), ...(arg('version') ? { version: arg('version') } : {}) });
  console.log(`listening on ${server.url}`);
  const stop = async () => {
    await server.close();
    process.exit(0);
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}
