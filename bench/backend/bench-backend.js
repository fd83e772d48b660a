'use strict';
// Backend latency on loopback: REST GET of one object, a query with include, and LiveQuery
// create-to-event. Starts its own backend process with a fresh database and stops it after.
//   node bench/backend/bench-backend.js [iterations]

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const serverDir = path.resolve(__dirname, '../../server');
const { freePort } = require(path.join(serverDir, 'test/helpers/ports'));
const { client, request, pointer, where } = require(path.join(serverDir, 'test/helpers/rest'));
const { connectLiveQuery } = require(path.join(serverDir, 'test/helpers/live-query'));

const iterations = Number(process.argv[2] ?? 300);

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

async function measure(name, fn) {
  for (let i = 0; i < 20; i++) await fn(i); // warm-up
  const times = [];
  for (let i = 0; i < iterations; i++) {
    const start = process.hrtime.bigint();
    await fn(i);
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  times.sort((a, b) => a - b);
  const row = { name, iterations, medianMs: +percentile(times, 50).toFixed(2), p99Ms: +percentile(times, 99).toFixed(2) };
  console.log(`${name.padEnd(34)} median ${row.medianMs.toFixed(2)} ms   p99 ${row.p99Ms.toFixed(2)} ms   (n=${iterations})`);
  return row;
}

async function startBackend() {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvalen-bench-'));
  fs.chmodSync(dataDir, 0o755);
  const port = await freePort();
  const env = {
    ...process.env,
    KORVALEN_ENV_FILE: path.join(dataDir, 'none.env'),
    KORVALEN_DATA_DIR: dataDir,
    KORVALEN_PORT: String(port),
    KORVALEN_PG_PORT: String(await freePort()),
    KORVALEN_LOG_LEVEL: 'error',
  };
  const child = spawn(process.execPath, [path.join(serverDir, 'src/index.js')], { env, stdio: 'inherit' });
  const deadline = Date.now() + 120000;
  for (;;) {
    const res = await request(`http://127.0.0.1:${port}/health`).catch(() => null);
    if (res?.status === 200) break;
    if (Date.now() > deadline || child.exitCode !== null) throw new Error('the backend did not start');
    await new Promise((r) => setTimeout(r, 100));
  }
  const keys = JSON.parse(fs.readFileSync(path.join(dataDir, 'keys.json'), 'utf8'));
  return {
    url: `http://127.0.0.1:${port}/parse`,
    liveQueryUrl: `ws://127.0.0.1:${port}/`,
    appId: keys.appId,
    clientKey: keys.clientKey,
    masterKey: keys.masterKey,
    async stop() {
      const exited = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await exited;
      fs.rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

async function main() {
  const server = await startBackend();
  try {
    const api = client(server);
    const email = 'bench@example.com';
    await api.post('/functions/signUp', { email, password: 'Passw0rdX', displayName: 'Bench' });
    const login = await api.post('/login', { username: email, password: 'Passw0rdX' });
    const token = login.json.sessionToken;
    const me = pointer('_User', login.json.objectId);
    const repo = pointer('Repository', (await api.post('/classes/Repository', { url: 'https://example.com/b' }, { as: token })).json.objectId);
    const reviewId = (await api.post('/classes/Review', { user: me, repo, title: 'Bench', state: 'draft' }, { as: token })).json.objectId;
    const review = pointer('Review', reviewId);
    await api.post('/classes/ReviewUser', { user: me, review, repo, role: 'author', status: 'observing' }, { as: token });

    const agentId = (await api.get('/classes/Agent?limit=1', { as: token })).json.results[0].objectId;
    const rows = [];
    rows.push(await measure('REST GET one agent (public)', () => api.get(`/classes/Agent/${agentId}`, { as: token })));
    rows.push(await measure('REST GET one review', () => api.get(`/classes/Review/${reviewId}`, { as: token })));
    rows.push(await measure('REST query ReviewUser include user', () => api.get(`/classes/ReviewUser?${where({ review })}&include=user`, { as: token })));

    const live = await connectLiveQuery(server, token);
    const requestId = await live.subscribe('ReviewAnnotation', { review });
    rows.push(await measure('LiveQuery create-to-event', async (i) => {
      const body = `bench ${i}`;
      const seen = live.waitFor((m) => m.requestId === requestId && m.op === 'create' && m.object.body === body, 'event');
      await api.post('/classes/ReviewAnnotation', { review, user: me, body }, { as: token });
      await seen;
    }));
    live.close();
    console.log(JSON.stringify({ when: new Date().toISOString(), cpus: os.cpus().length, rows }));
  } finally {
    await server.stop();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
