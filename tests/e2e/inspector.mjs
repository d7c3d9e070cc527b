// Evaluates script in the client's page through WebKit's own remote inspector, which WebKitGTK opens when
// WEBKIT_INSPECTOR_HTTP_SERVER names an address. The client has no test hook: this reads the page as a
// developer's inspector would. Node 18 and 20 have no WebSocket client without flags, so a small one is here.
import net from 'node:net';
import crypto from 'node:crypto';
import { waitFor } from './harness.mjs';

// A port on 127.0.0.1 that nothing listens on at this moment, below Linux's range of ephemeral ports
// (32768 and up), so that no outgoing connection takes it before the program that is told of it binds it.
export async function freePort() {
  for (let attempt = 0; attempt < 100; attempt++) {
    const port = 20000 + Math.floor(Math.random() * 12000);
    const server = net.createServer();
    const bound = await new Promise((resolve) => {
      server.once('error', () => resolve(false));
      server.listen(port, '127.0.0.1', () => resolve(true));
    });
    if (bound) {
      await new Promise((resolve) => server.close(resolve));
      return port;
    }
  }
  throw new Error('no free port on 127.0.0.1');
}

// A WebSocket client for text messages (RFC 6455): masked frames out, continuation and control frames in.
async function openSocket(port, path, onText) {
  const socket = net.connect(port, '127.0.0.1');
  await new Promise((resolve, reject) => {
    socket.once('connect', resolve);
    socket.once('error', reject);
  });
  const key = crypto.randomBytes(16).toString('base64');
  socket.write(`GET ${path} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n` +
               `Sec-WebSocket-Key: ${key}\r\nSec-WebSocket-Version: 13\r\n\r\n`);

  let buffer = Buffer.alloc(0);
  let upgraded = false;
  let parts = [];
  const send = (opcode, payload) => {
    const body = Buffer.from(payload);
    const length = body.length;
    const head = length < 126 ? Buffer.from([0x80 | opcode, 0x80 | length])
      : length < 65536 ? Buffer.from([0x80 | opcode, 0x80 | 126, length >> 8, length & 255])
        : Buffer.concat([Buffer.from([0x80 | opcode, 0x80 | 127]), (() => {
          const b = Buffer.alloc(8);
          b.writeBigUInt64BE(BigInt(length));
          return b;
        })()]);
    const mask = crypto.randomBytes(4);
    for (let i = 0; i < body.length; i++) body[i] ^= mask[i % 4];
    socket.write(Buffer.concat([head, mask, body]));
  };
  const upgradedPromise = new Promise((resolve, reject) => {
    socket.on('error', reject);
    socket.on('data', (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      if (!upgraded) {
        const end = buffer.indexOf('\r\n\r\n');
        if (end < 0) return;
        const head = buffer.subarray(0, end).toString('latin1');
        if (!/^HTTP\/1\.1 101/.test(head)) return reject(new Error(`no WebSocket upgrade: ${head.split('\r\n')[0]}`));
        upgraded = true;
        buffer = buffer.subarray(end + 4);
        resolve();
      }
      for (;;) {
        if (buffer.length < 2) return;
        const opcode = buffer[0] & 0x0f;
        const fin = (buffer[0] & 0x80) !== 0;
        let length = buffer[1] & 0x7f;
        let offset = 2;
        if (length === 126) {
          if (buffer.length < 4) return;
          length = buffer.readUInt16BE(2);
          offset = 4;
        } else if (length === 127) {
          if (buffer.length < 10) return;
          length = Number(buffer.readBigUInt64BE(2));
          offset = 10;
        }
        if (buffer.length < offset + length) return;
        const payload = buffer.subarray(offset, offset + length);
        buffer = buffer.subarray(offset + length);
        if (opcode === 9) send(10, payload);
        else if (opcode === 8) socket.end();
        else if (opcode === 1 || opcode === 0) {
          parts.push(payload);
          if (fin) {
            const text = Buffer.concat(parts).toString('utf8');
            parts = [];
            onText(text);
          }
        }
      }
    });
  });
  await upgradedPromise;
  return { send: (text) => send(1, text), close: () => socket.destroy() };
}

// The inspector of the one web view of a client started with WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:port.
// The page target changes when the web view swaps its web process; evaluations go to the committed one.
// `output()` gives the program's standard error, which tells why an inspector did not start.
export async function connectInspector(port, { timeout = 60000, output = () => '' } = {}) {
  const path = await waitFor(async () => {
    const failed = output().match(/.*Failed to start remote inspector server.*/);
    if (failed) throw new Error(failed[0]);
    const listing = await (await fetch(`http://127.0.0.1:${port}/`)).text();
    return listing.match(/\/socket\/\d+\/\d+\/WebPage/)?.[0];
  }, { timeout, what: 'the inspector to list the web view' }).catch((error) => {
    throw new Error(`${error.message}\nstandard error of the program:\n${output()}`);
  });

  let nextId = 1;
  const pending = new Map();
  let target = null;
  const provisional = new Set();
  const onMessage = (message) => {
    if (message.method === 'Target.targetCreated') {
      const { targetId, isProvisional } = message.params.targetInfo;
      if (isProvisional) provisional.add(targetId);
      else target = targetId;
    } else if (message.method === 'Target.didCommitProvisionalTarget') {
      provisional.delete(message.params.newTargetId);
      target = message.params.newTargetId;
    } else if (message.method === 'Target.targetDestroyed') {
      provisional.delete(message.params.targetId);
      if (target === message.params.targetId) target = null;
    } else if (message.method === 'Target.dispatchMessageFromTarget') {
      const inner = JSON.parse(message.params.message);
      const waiting = pending.get(inner.id);
      if (waiting) {
        pending.delete(inner.id);
        waiting(inner);
      }
    }
  };
  const socket = await openSocket(port, path, (text) => onMessage(JSON.parse(text)));

  // One protocol call to the current page target; fails after `timeout` ms (the page may have gone).
  async function call(method, params, timeout = 10000) {
    const page = await waitFor(() => target, { timeout, what: 'an inspectable page' });
    const id = nextId++;
    let timer;
    const answer = new Promise((resolve, reject) => {
      pending.set(id, resolve);
      timer = setTimeout(() => {
        pending.delete(id);
        reject(new Error(`no answer to ${method} within ${timeout} ms`));
      }, timeout);
    });
    socket.send(JSON.stringify({ id: nextId++, method: 'Target.sendMessageToTarget',
                                 params: { targetId: page, message: JSON.stringify({ id, method, params }) } }));
    try {
      const reply = await answer;
      if (reply.error) throw new Error(`${method}: ${reply.error.message}`);
      return reply.result;
    } finally {
      clearTimeout(timer);
    }
  }

  return {
    // The JSON value of `expression` in the page; a promise is awaited. A thrown error fails the call.
    async evaluate(expression, { timeout = 10000 } = {}) {
      const evaluated = await call('Runtime.evaluate', { expression, returnByValue: false }, timeout);
      let result = evaluated;
      if (evaluated.result.type === 'object' && evaluated.result.className === 'Promise') {
        result = await call('Runtime.awaitPromise', { promiseObjectId: evaluated.result.objectId, returnByValue: true },
                            timeout);
      } else if (evaluated.result.objectId) {
        result = await call('Runtime.callFunctionOn', { objectId: evaluated.result.objectId,
                                                        functionDeclaration: 'function () { return this; }',
                                                        returnByValue: true }, timeout);
      }
      if (result.wasThrown) throw new Error(`the page threw: ${result.result.description}`);
      return result.result.value;
    },
    // One call of the inspector's protocol in the page target, such as DOM.getDocument.
    call,
    close: () => socket.close(),
  };
}
