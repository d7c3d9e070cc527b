// Start-up benchmark: the client against the floor (a bare WebKitGTK window whose page pings the server and
// replaces itself by the server's start page), started in turn N times each, every start cold (per-user
// folders of its own), on one Xvfb display with openbox and one stand-in classroom server on 127.0.0.1.
// Prints the medians of each measure for both programs and their ratio. Run it through bench/startup/run,
// which builds the programs and enters a network namespace that has nothing but loopback.
//
//   node bench/startup/startup.mjs [--runs=N] [--load=K] [--settle=MS] [--baseline=PATH] [--json=FILE] [--stderr]
//
// --load=K keeps K busy loops running beside the starts (a loaded classroom PC); --settle is the wait between
// the server page's report and the memory reading; --stderr shows each start's standard error after it.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { buildDir, startSession, waitFor } from '../../tests/e2e/harness.mjs';

const option = (name, fallback) => {
  const found = process.argv.find((a) => a.startsWith(`--${name}=`));
  return found ? found.slice(name.length + 3) : fallback;
};
const runs = Number(option('runs', '9'));
const load = Number(option('load', '0'));
const settle = Number(option('settle', '3000'));
const jsonFile = option('json', '');
const showStderr = process.argv.includes('--stderr');
const clientArgs = (server) => [`--server=${server}`];
const programs = {
  client: { path: option('client', path.join(buildDir, 'pelorant')), args: clientArgs },
  floor: { path: option('floor', path.join(buildDir, 'bench', 'startup_floor')), args: (server) => [server] },
};
// --baseline=PATH: another build of the client (an earlier one, say), measured in the same run.
if (option('baseline', '')) programs.baseline = { path: option('baseline', ''), args: clientArgs };
const names = Object.keys(programs);
const watchProgram = path.join(buildDir, 'bench', 'window_watch');
// Longest a start may take to reach the server page before the run is given up.
const startTimeout = 60000;

const now = () => performance.timeOrigin + performance.now();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function loopbackOnly() {
  // /proc/net/dev is the network namespace's own (/sys/class/net may show the one it was mounted in).
  const names = fs.readFileSync('/proc/self/net/dev', 'utf8').split('\n').slice(2)
    .map((line) => line.split(':')[0].trim()).filter(Boolean);
  return names.every((name) => name === 'lo');
}

// The stand-in classroom server: the ping, no update, and a start page whose script reports at once. It
// notes when each request of the current start arrives.
const serverPage = `<!doctype html>
<html lang="es"><head><meta charset="utf-8"><title>Aula</title></head>
<body><h1>Aula</h1><p>Página del servidor.</p>
<script>fetch('/report', { method: 'POST', body: location.href });</script>
</body></html>
`;
let current = null;
function note(name) {
  if (!current || current.times[name] !== undefined) return;
  current.times[name] = now() - current.start;
  if (name === 'report') current.reported();
}
const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://127.0.0.1');
  const send = (status, type, body, extra = {}) => {
    res.writeHead(status, { 'content-type': type, 'cache-control': 'no-store', ...extra });
    res.end(body);
  };
  if (url.pathname === '/api/v1/ping') {
    note('ping');
    // The floor pings from its built-in page, whose origin is not the server's.
    return send(200, 'application/json', JSON.stringify({ app: 'pelorant', version: '1.0.0', api: 1 }),
                { 'access-control-allow-origin': '*' });
  }
  if (url.pathname === '/api/v1/desktop/latest.json') {
    note('manifest');
    return send(404, 'application/json', '{"error":"no update"}');
  }
  if (url.pathname === '/' && req.method === 'GET') {
    note('page');
    return send(200, 'text/html; charset=utf-8', serverPage);
  }
  if (url.pathname === '/report' && req.method === 'POST') {
    req.resume();
    req.on('end', () => {
      note('report');
      send(200, 'application/json', '{}');
    });
    return;
  }
  send(404, 'text/plain', 'Not Found');
});

// The program's process and everything it started, each with its kind: main, web, network or other.
function processTree(rootPid) {
  const parents = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* ended meanwhile */ }
  }
  const pids = [rootPid];
  for (let i = 0; i < pids.length; i++) {
    for (const [pid, parent] of parents) if (parent === pids[i]) pids.push(pid);
  }
  const tree = [];
  for (const pid of pids) {
    let comm;
    try {
      comm = fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    } catch {
      continue;
    }
    let kind = 'other';
    if (pid === rootPid) kind = 'main';
    else if (comm.startsWith('WebKitWebProces')) kind = 'web';
    else if (comm.startsWith('WebKitNetworkPr')) kind = 'network';
    tree.push({ pid, kind });
  }
  return tree;
}

const kinds = () => ({ main: 0, web: 0, network: 0, other: 0, total: 0 });
function add(sum, kind, value) {
  sum[kind] += value;
  sum.total += value;
}

// Processor time used so far (user and system, every thread), in seconds. Other work on the machine stretches
// the wall-clock times, but hardly this.
const ticks = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim()) || 100;
function cpu(rootPid) {
  const result = kinds();
  for (const { pid, kind } of processTree(rootPid)) {
    try {
      const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      add(result, kind, (Number(fields[11]) + Number(fields[12])) / ticks);
    } catch { /* ended meanwhile */ }
  }
  return result;
}

// Proportional set size, private memory (what no other process shares) and anonymous memory (not backed by a
// file), in MB, by kind. PSS and private memory count the library pages a process has touched as shared or not
// depending on which other programs on the machine map them at that moment; anonymous memory does not.
function memory(rootPid) {
  const result = { pss: kinds(), private: kinds(), anon: kinds(), webProcesses: 0 };
  for (const { pid, kind } of processTree(rootPid)) {
    let rollup;
    try {
      rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    } catch {
      continue;
    }
    const field = (name) => Number(rollup.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0) / 1024;
    if (kind === 'web') result.webProcesses += 1;
    add(result.pss, kind, field('Pss'));
    add(result.private, kind, field('Private_Clean') + field('Private_Dirty'));
    add(result.anon, kind, field('Anonymous'));
  }
  return result;
}

async function startOnce(session, name, serverUrl, maps, index) {
  const dir = fs.mkdtempSync(path.join(session.dir, `${name}-${index}-`));
  const folder = (sub, mode = 0o755) => {
    const p = path.join(dir, sub);
    fs.mkdirSync(p, { recursive: true, mode });
    return p;
  };
  const env = {
    HOME: folder('home'), XDG_CONFIG_HOME: folder('config'), XDG_DATA_HOME: folder('data'),
    XDG_CACHE_HOME: folder('cache'), XDG_RUNTIME_DIR: folder('runtime', 0o700), TMPDIR: folder('tmp'),
    ProgramData: folder('programdata'),
  };
  let reported;
  const done = new Promise((resolve) => { reported = resolve; });
  let program;
  current = {
    start: now(),
    times: {},
    reported: () => {
      current.cpu = cpu(program.pid);
      reported();
    },
  };
  const run = current;
  program = session.start(programs[name].path, programs[name].args(serverUrl), { env, cwd: env.HOME });
  try {
    const timeout = sleep(startTimeout).then(() => { throw new Error('no report from the server page'); });
    await Promise.race([done, timeout, program.exited.then(() => { throw new Error(`${name} ended early`); })]);
    const mapped = await waitFor(() => maps.find((m) => m.pid === program.pid), { timeout: 10000,
                                                                                   what: `${name}'s window` });
    run.times.mapped = mapped.time - run.start;
    await sleep(settle);
    run.memory = memory(program.pid);
  } catch (error) {
    throw new Error(`${name} start ${index}: ${error.message}\n${program.stderr.slice(-2000)}`);
  } finally {
    current = null;
    await program.stop();
    if (showStderr) console.error(`-- ${name} ${index}, started at ${run.start.toFixed(3)} ms:\n${program.stderr}`);
    fs.rmSync(dir, { recursive: true, force: true });
  }
  return { times: run.times, cpu: run.cpu, memory: run.memory };
}

const median = (values) => {
  const sorted = values.filter((v) => typeof v === 'number').sort((a, b) => a - b);
  if (sorted.length === 0) return undefined;
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

function report(results) {
  const rows = [
    ['window mapped (s)', (r) => r.times.mapped / 1000],
    ['first ping (s)', (r) => r.times.ping / 1000],
    ['update manifest (s)', (r) => (r.times.manifest === undefined ? undefined : r.times.manifest / 1000)],
    ['start page requested (s)', (r) => r.times.page / 1000],
    ['server page running (s)', (r) => r.times.report / 1000],
    ['CPU main process (s)', (r) => r.cpu.main],
    ['CPU web processes (s)', (r) => r.cpu.web],
    ['CPU network process (s)', (r) => r.cpu.network],
    ['CPU total (s)', (r) => r.cpu.total],
    ...['pss', 'private', 'anon'].flatMap((measure) => {
      const name = { pss: 'PSS', private: 'private', anon: 'anonymous' }[measure];
      return [['main process', 'main'], ['web processes', 'web'], ['network process', 'network'],
              ['other processes', 'other'], ['total', 'total']]
        .map(([label, kind]) => [`${name} ${label} (MB)`, (r) => r.memory[measure][kind]]);
    }),
    ['web processes (count)', (r) => r.memory.webProcesses],
  ];
  const compared = names.filter((name) => name !== 'floor');
  const lines = [`median of ${results.floor.length} starts`.padEnd(28) +
                 names.map((name) => name.padStart(10)).join('') +
                 compared.map((name) => `${name}/floor`.padStart(16)).join('')];
  for (const [label, pick] of rows) {
    const medians = Object.fromEntries(names.map((name) => [name, median(results[name].map(pick))]));
    const digits = label.endsWith('(s)') ? 3 : label.endsWith('(count)') ? 0 : 1;
    const show = (v) => (v === undefined ? '-' : v.toFixed(digits));
    const ratio = (v) => (v !== undefined && medians.floor ? (v / medians.floor).toFixed(3) + '×' : '-');
    lines.push(label.padEnd(28) + names.map((name) => show(medians[name]).padStart(10)).join('') +
               compared.map((name) => ratio(medians[name]).padStart(16)).join(''));
  }
  return lines.join('\n');
}

async function main() {
  if (!loopbackOnly() && !process.argv.includes('--any-network')) {
    console.error('startup.mjs: run it in a loopback-only network namespace (bench/startup/run does)');
    process.exit(2);
  }
  for (const program of [...Object.values(programs).map((p) => p.path), watchProgram]) {
    if (!fs.existsSync(program)) throw new Error(`${program} is not built (bench/startup/run builds it)`);
  }
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const serverUrl = `http://127.0.0.1:${server.address().port}`;
  const uptime = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
  const loadBefore = uptime();

  const session = await startSession({ server: null });
  const burners = [];
  let watch;
  try {
    const maps = [];
    let ready = false;
    watch = spawn(watchProgram, [], { env: session.env, stdio: ['pipe', 'pipe', 'inherit'] });
    let pending = '';
    watch.stdout.on('data', (chunk) => {
      pending += chunk;
      for (let end; (end = pending.indexOf('\n')) >= 0; pending = pending.slice(end + 1)) {
        const [kind, pid, time] = pending.slice(0, end).split(' ');
        if (kind === 'ready') ready = true;
        if (kind === 'map') maps.push({ pid: Number(pid), time: Number(time) });
      }
    });
    await waitFor(() => ready, { what: 'the window watch' });
    // Bounded on their own too: an hour at most, should this driver be killed.
    for (let i = 0; i < load; i++) {
      burners.push(spawn('timeout', ['3600', 'sh', '-c', 'while :; do :; done'], { stdio: 'ignore', detached: true }));
    }

    const results = Object.fromEntries(names.map((name) => [name, []]));
    // One start of each first, not counted, so that all find the programs' files in the page cache.
    for (const name of names) await startOnce(session, name, serverUrl, maps, 0);
    for (let i = 1; i <= runs; i++) {
      // Turning the order, so that no program always follows the same one.
      const shift = i % names.length;
      const turned = [...names.slice(shift), ...names.slice(0, shift)];
      const order = i % 2 ? turned : turned.reverse();
      for (const name of order) {
        const result = await startOnce(session, name, serverUrl, maps, i);
        results[name].push(result);
        const t = result.times;
        console.error(`${String(i).padStart(2)} ${name.padEnd(8)} mapped ${(t.mapped / 1000).toFixed(3)} ` +
                      `ping ${(t.ping / 1000).toFixed(3)} page ${(t.page / 1000).toFixed(3)} ` +
                      `running ${(t.report / 1000).toFixed(3)} PSS ${result.memory.pss.total.toFixed(1)} MB ` +
                      `private ${result.memory.private.total.toFixed(1)} MB`);
      }
    }
    const cpus = (await import('node:os')).cpus().length;
    console.log(`load average before ${loadBefore}, after ${uptime()}; ${cpus} CPUs; ${load} busy loops beside`);
    console.log(report(results));
    if (jsonFile) fs.writeFileSync(jsonFile, JSON.stringify({ load, loadBefore, results }, null, 1));
  } finally {
    for (const burner of burners) {
      try { process.kill(-burner.pid, 'SIGKILL'); } catch { /* already gone */ }
    }
    if (watch) watch.stdin.end();
    await session.stop();
    server.close();
  }
}

main().then(() => process.exit(0), (error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
