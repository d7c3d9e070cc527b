// Starts the shell's test host (shell_host) in a harness session and reads what it logs.
import path from 'node:path';
import { buildDir } from './harness.mjs';

export const hostProgram = path.join(buildDir, 'shell_host');

export function startHost(session, args = [], options = {}) {
  const log = path.join(session.dir, `host-${Math.random().toString(36).slice(2)}.jsonl`);
  const program = session.start(hostProgram, [`--log=${log}`, ...args], options);
  return {
    program,
    log,
    events: () => session.readLog(log),
    waitFor: (test, what, timeout = 60000) => session.waitForLog(log, test, { timeout, what }),
    report: (kind, timeout = 60000) =>
      session.waitForLog(log, (e) => e.event === 'report' && e.report.kind === kind, { timeout, what: `a ${kind} report` })
        .then((e) => e.report),
  };
}
