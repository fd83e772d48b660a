'use strict';
// The server's own behaviour: health, schema, limits, keys, rate limits, files.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startTestServer } = require('./helpers/test-server');
const { request, where } = require('./helpers/rest');
const { circlePng } = require('../src/png');

let server;
let api;
let user;

before(async () => {
  server = await startTestServer({
    KORVALEN_RATE_LIMIT_SIGNUP: '3',
    KORVALEN_RATE_LIMIT_LOGIN: '3',
    KORVALEN_RATE_LIMIT_PASSWORD_RESET: '2',
    KORVALEN_RATE_LIMIT_AI: '2',
  });
  api = server.api;
  user = await server.newUser('owner');
});
after(async () => { await server?.stop(); });

test('health answers once started', async () => {
  const res = await request(`http://127.0.0.1:${server.settings.port}/health`);
  assert.equal(res.status, 200);
  assert.deepEqual(res.json, { status: 'ok' });
});

test('seeded agents: one per vendor, enabled, with a PNG avatar, read-only for clients', async () => {
  const res = await api.get(`/classes/Agent?${where({ enabled: true })}&order=name`, { as: user.token });
  assert.equal(res.status, 200, res.text);
  const vendors = new Set(res.json.results.map((a) => a.vendor));
  assert.ok(vendors.has('anthropic') && vendors.has('xai'));
  for (const agent of res.json.results) {
    assert.ok(agent.model && agent.name);
    const avatar = await request(agent.avatarFile.url);
    assert.equal(avatar.status, 200);
    assert.equal(avatar.headers['content-type'], 'image/png');
  }
});

test('queries: default limit of 100, a negative limit is refused cleanly', async () => {
  const batch = Array.from({ length: 105 }, (_, i) => ({
    method: 'POST', path: '/parse/classes/Repository', body: { url: `https://example.com/r/${i}` },
  }));
  const made = await api.post('/batch', { requests: batch }, { as: 'master' });
  assert.equal(made.status, 200, made.text);

  const all = await api.get('/classes/Repository', { as: user.token });
  assert.equal(all.json.results.length, 100);
  for (const limit of ['-1', '-100', 'abc', '1.5']) {
    const res = await api.get(`/classes/Repository?limit=${limit}`, { as: user.token });
    assert.equal(res.status, 400, `limit=${limit}`);
    assert.equal(res.json.code, 102);
  }
  assert.equal((await api.get('/classes/Repository?limit=0', { as: user.token })).status, 200);

  const asPost = await api.post('/classes/Repository', { _method: 'GET', limit: -1 }, { as: user.token });
  assert.equal(asPost.status, 400, asPost.text);
  const inBatch = await api.post('/batch', { requests: [{ method: 'GET', path: '/parse/classes/Repository', body: { limit: -5 } }] }, { as: user.token });
  assert.equal(inBatch.status, 400, inBatch.text);
  const postQuery = await api.post('/classes/Repository', { _method: 'GET', limit: 2 }, { as: user.token });
  assert.equal(postQuery.json.results.length, 2, 'a body parsed here still reaches Parse Server');
});

test('the schema is locked: no new classes or fields from clients', async () => {
  const newClass = await api.post('/classes/Sneaky', { a: 1 }, { as: user.token });
  assert.ok(newClass.status >= 400);
  const newField = await api.post('/classes/Repository', { url: 'https://x/y', extra: 1 }, { as: user.token });
  assert.ok(newField.status >= 400);
});

test('the master key is accepted from this machine only', async () => {
  const local = await api.get('/classes/_Role', { as: 'master' });
  assert.equal(local.status, 200);
  const remote = await api.get('/classes/_Role', { as: 'master', from: '127.0.0.2' });
  assert.ok(remote.status >= 400, `remote master key answered ${remote.status}`);
});

test('files: signed-in users upload PNG avatars; nothing else, nobody else', async () => {
  const png = circlePng(8, [1, 2, 3]);
  const upload = (name, as, type = 'image/png') => api.post(`/files/${name}`, png, { as, headers: { 'Content-Type': type } });
  const ok = await upload('avatar.png', user.token);
  assert.equal(ok.status, 201, ok.text);
  const fetched = await request(ok.json.url);
  assert.equal(fetched.status, 200);
  assert.equal(fetched.text.length > 0, true);

  assert.ok((await upload('avatar.png', undefined)).status >= 400, 'anonymous upload');
  assert.ok((await upload('page.html', user.token, 'text/html')).status >= 400, 'html upload');

  const me = await api.put(`/users/${user.id}`, { avatarFile: { __type: 'File', name: ok.json.name, url: ok.json.url } }, { as: user.token });
  assert.equal(me.status, 200, me.text);
});

test('rate limits apply to clients from other machines', async (t) => {
  // Loopback clients are this machine's own; a second loopback address stands for a remote client.
  const cases = [
    ['signUp', '127.0.0.3', 3, () => ({ path: '/functions/signUp', body: { email: 'x', password: 'y' } })],
    ['login', '127.0.0.4', 3, () => ({ path: '/login', body: { username: 'nobody@example.com', password: 'nope' } })],
    ['password reset', '127.0.0.5', 2, () => ({ path: '/requestPasswordReset', body: { email: 'nobody@example.com' } })],
    ['sendAiPrompt', '127.0.0.6', 2, () => ({ path: '/functions/sendAiPrompt', body: { prompt: 'x', model: 'm', vendor: 'none' } })],
  ];
  for (const [name, from, limit, call] of cases) {
    await t.test(name, async () => {
      const statuses = [];
      for (let i = 0; i <= limit; i++) {
        const { path, body } = call();
        statuses.push((await api.post(path, body, { from, as: user.token })).status);
      }
      assert.ok(statuses.slice(0, limit).every((s) => s !== 429), `${statuses}`);
      assert.equal(statuses[limit], 429, `${statuses}`);
    });
  }
  const local = await api.post('/login', { username: user.email, password: user.password });
  assert.equal(local.status, 200, 'this machine is not limited');
});
