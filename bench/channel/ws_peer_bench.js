// The peer's figures for the channel benchmark: the same load as kmv_channel_bench, with
// the "ws" client of the npm registry.
//
//   NODE_PATH=<folder with node_modules> node ws_peer_bench.js <url prefix> <clients> <round trips> <CA file>
//
// <url prefix> + "<client index>" is each client's address (one room). Each client sends
// a 1 KiB text, waits for its own echo, and sends the next. Prints one line:
//   clients=C round_trips=N seconds=S rate=R
'use strict';
const fs = require('fs');
const WebSocket = require('ws');

const [prefix, clientsText, totalText, caFile] = process.argv.slice(2);
const clients = parseInt(clientsText, 10);
const perClient = Math.floor(parseInt(totalText, 10) / clients);
const ca = fs.readFileSync(caFile);

function payload(id, seq) {
  const head = `c${id}:${seq}:`;
  return head + 'x'.repeat(1024 - head.length);
}

function runClient(id, ready, opened) {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(prefix + id, { ca });
    let seq = 0;
    let expected = null;
    ws.on('error', reject);
    ws.on('open', () => { opened(); });
    ready.then(() => new Promise((r) => (ws.readyState === WebSocket.OPEN ? r() : ws.once('open', r)))).then(() => {
      expected = payload(id, seq);
      ws.send(expected);
    });
    ws.on('message', (data) => {
      if (expected === null || data.toString() !== expected) return;  // others' messages
      seq += 1;
      if (seq === perClient) {
        expected = null;
        ws.close();
        resolve();
        return;
      }
      expected = payload(id, seq);
      ws.send(expected);
    });
  });
}

let start;
let release;
const ready = new Promise((r) => { release = r; });
let open = 0;
// All clients start together, once every one is connected.
const opened = () => {
  open += 1;
  if (open === clients) {
    start = process.hrtime.bigint();
    release();
  }
};
const runs = [];
for (let i = 0; i < clients; i += 1) runs.push(runClient(i, ready, opened));
Promise.all(runs).then(() => {
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  const n = perClient * clients;
  console.log(`clients=${clients} round_trips=${n} seconds=${seconds.toFixed(3)} rate=${(n / seconds).toFixed(0)}`);
  process.exit(0);
}, (e) => { console.error(`error ${e.message}`); process.exit(1); });
