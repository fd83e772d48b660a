'use strict';
// Starts the real backend in this test process, on free loopback ports with a fresh database in
// a temporary folder, and signs up users for the tests.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startServer } = require('../../src/server');
const { loadSettings } = require('../../src/settings');
const { freePort } = require('./ports');
const { client } = require('./rest');

async function startTestServer(overrides = {}) {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvalen-test-'));
  fs.chmodSync(dataDir, 0o755); // the embedded PostgreSQL runs as another user when we are root
  const port = await freePort();
  const settings = loadSettings({
    KORVALEN_ENV_FILE: path.join(dataDir, 'no.env'),
    KORVALEN_DATA_DIR: dataDir,
    KORVALEN_PORT: String(port),
    KORVALEN_PG_PORT: String(await freePort()),
    KORVALEN_LOG_LEVEL: 'error',
    ...overrides,
  }, {});
  const server = await startServer(settings);
  const handle = {
    settings,
    dataDir,
    url: settings.localServerUrl,
    liveQueryUrl: `ws://127.0.0.1:${port}/`,
    appId: settings.appId,
    clientKey: settings.clientKey,
    masterKey: settings.masterKey,
    async stop() {
      await server.stop();
      fs.rmSync(dataDir, { recursive: true, force: true });
    },
  };
  handle.api = client(handle);
  let users = 0;
  /** Signs up and signs in a new user; answers { id, token, email }. */
  handle.newUser = async (name = `user${++users}`) => {
    const email = `${name}-${Date.now()}-${users}@example.com`.toLowerCase();
    const password = 'Passw0rd!';
    const signUp = await handle.api.post('/functions/signUp', { email, password, displayName: name });
    if (signUp.status !== 200) throw new Error(`signUp failed: ${signUp.text}`);
    const login = await handle.api.post('/login', { username: email, password });
    if (login.status !== 200) throw new Error(`login failed: ${login.text}`);
    return { id: login.json.objectId, token: login.json.sessionToken, email, password, name };
  };
  return handle;
}

/** The newest message the file mail adapter wrote to `to` (and matching), as text. */
function lastMailTo(server, to, matching = /(?:)/) {
  const dir = path.join(server.dataDir, 'mail');
  if (!fs.existsSync(dir)) return null;
  const files = fs.readdirSync(dir).sort().reverse();
  for (const file of files) {
    const text = fs.readFileSync(path.join(dir, file), 'utf8');
    if (text.includes(`To: ${to}\r\n`) && matching.test(text)) return text;
  }
  return null;
}

/** Waits for the mail to `to` that Parse Server sends after answering the request. */
async function mailTo(server, to, { matching, timeoutMs = 5000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const mail = lastMailTo(server, to, matching);
    if (mail || Date.now() > deadline) return mail;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

module.exports = { startTestServer, lastMailTo, mailTo };
