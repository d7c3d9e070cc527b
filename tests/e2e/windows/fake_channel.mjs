// The test's end of the fake WebView2 runtime's control channel: the fake connects to the port given in
// PELORANT_FAKE_WEBVIEW2_PORT and sends a line of JSON for everything the client asks of it; the test sends
// commands that raise what a page or the browser process would, each answered by a reply with its id.
import net from 'node:net';
import { waitFor } from '../harness.mjs';

export class FakeChannel {
  static async listen() {
    const channel = new FakeChannel();
    await new Promise((resolve, reject) => {
      channel.server.once('error', reject);
      channel.server.listen(0, '127.0.0.1', resolve);
    });
    return channel;
  }

  constructor() {
    this.records = [];
    this.connections = 0;
    this.socket = null;
    this.nextId = 1;
    this.pending = new Map();
    this.server = net.createServer((socket) => this.accept(socket));
  }

  get port() {
    return this.server.address().port;
  }

  accept(socket) {
    // One connection per client process: the latest is the one that commands go to.
    this.connections += 1;
    const connection = this.connections;
    this.socket = socket;
    socket.setEncoding('utf8');
    socket.on('error', () => {});
    let buffer = '';
    socket.on('data', (chunk) => {
      buffer += chunk;
      for (let end = buffer.indexOf('\n'); end >= 0; end = buffer.indexOf('\n')) {
        const line = buffer.slice(0, end);
        buffer = buffer.slice(end + 1);
        if (line.trim() !== '') this.receive(line, connection);
      }
    });
    socket.on('close', () => {
      if (this.socket !== socket) return;
      this.socket = null;
      for (const { reject } of this.pending.values()) reject(new Error('the fake runtime closed the channel'));
      this.pending.clear();
    });
  }

  receive(line, connection) {
    let message;
    try {
      message = JSON.parse(line);
    } catch {
      this.records.push({ type: 'unreadable', line, connection });
      return;
    }
    if (message.type === 'reply') {
      const waiting = this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      waiting.resolve(message);
      return;
    }
    // `received`: when the test had it (ms since the epoch), for the spacing of events.
    this.records.push({ ...message, connection, received: Date.now() });
  }

  // The records of one kind (`what`), in the order they came.
  all(what) {
    return this.records.filter((record) => record.what === what);
  }

  // The first record from index `from` on that passes `test`.
  waitForRecord(test, { from = 0, timeout = 60000, what = 'a record of the fake runtime' } = {}) {
    return waitFor(() => this.records.slice(from).find(test), { timeout, interval: 50, what });
  }

  // Sends a command and gives its reply; a reply with ok false fails, with the fake's error.
  async command(name, fields = {}, { timeout = 60000 } = {}) {
    await waitFor(() => this.socket, { timeout, what: 'the fake runtime to connect' });
    const id = this.nextId++;
    const reply = new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
    this.socket.write(`${JSON.stringify({ id, do: name, ...fields })}\n`);
    let timer;
    const limit = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`no reply to ${name} within ${timeout} ms`)), timeout);
    });
    try {
      const answer = await Promise.race([reply, limit]);
      if (answer.ok !== true) throw new Error(`${name} failed in the fake runtime: ${answer.error}`);
      return answer;
    } finally {
      clearTimeout(timer);
      this.pending.delete(id);
    }
  }

  close() {
    this.socket?.destroy();
    return new Promise((resolve) => this.server.close(() => resolve()));
  }
}
