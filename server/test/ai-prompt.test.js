'use strict';
const { test, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startTestServer } = require('./helpers/test-server');
const { startFakeVendor, json } = require('./helpers/fake-vendor');

let server;
let vendor;
let user;

before(async () => {
  vendor = await startFakeVendor();
  server = await startTestServer({
    ANTHROPIC_API_KEY: 'test-anthropic-key',
    ANTHROPIC_BASE_URL: vendor.url,
    XAI_API_KEY: 'test-xai-key',
    XAI_BASE_URL: `${vendor.url}/v1`,
    KORVALEN_AI_TIMEOUT_MS: '400',
    KORVALEN_AI_MAX_PROMPT_CHARS: '1000',
  });
  user = await server.newUser('prompter');
});
after(async () => {
  await server?.stop();
  await vendor?.stop();
});
beforeEach(() => { vendor.requests.length = 0; });

const send = (params, { signedIn = true } = {}) =>
  server.api.post('/functions/sendAiPrompt', params, { as: signedIn ? user.token : undefined });

test('anthropic: Messages API request and answer', async () => {
  vendor.reply = json(200, {
    content: [{ type: 'text', text: 'Looks ' }, { type: 'text', text: 'fine.' }],
    usage: { input_tokens: 12, output_tokens: 3 },
  });
  const res = await send({ prompt: 'Review this', model: 'claude-x', vendor: 'anthropic' });
  assert.equal(res.status, 200, res.text);
  assert.deepEqual(res.json.result, { text: 'Looks fine.', inputTokens: 12, outputTokens: 3 });

  const [seen] = vendor.requests;
  assert.equal(seen.path, '/v1/messages');
  assert.equal(seen.headers['x-api-key'], 'test-anthropic-key');
  assert.equal(seen.headers['anthropic-version'], '2023-06-01');
  assert.equal(seen.body.model, 'claude-x');
  assert.deepEqual(seen.body.messages, [{ role: 'user', content: 'Review this' }]);
  assert.ok(seen.body.max_tokens > 0);
});

test('xai: chat-completions request and answer', async () => {
  vendor.reply = json(200, {
    choices: [{ message: { role: 'assistant', content: '{"rating":4}' } }],
    usage: { prompt_tokens: 20, completion_tokens: 5 },
  });
  const res = await send({ prompt: 'Review that', model: 'grok-x', vendor: 'xai' });
  assert.equal(res.status, 200, res.text);
  assert.deepEqual(res.json.result, { text: '{"rating":4}', inputTokens: 20, outputTokens: 5 });

  const [seen] = vendor.requests;
  assert.equal(seen.path, '/v1/chat/completions');
  assert.equal(seen.headers.authorization, 'Bearer test-xai-key');
  assert.deepEqual(seen.body, { model: 'grok-x', messages: [{ role: 'user', content: 'Review that' }] });
});

test('vendor failures answer an error status naming the vendor status and message', async (t) => {
  const cases = [
    ['429 passes through', json(429, { error: { type: 'rate_limit_error', message: 'Slow down' } }), 429, /anthropic failed \(status 429\): Slow down/],
    ['500 is a bad gateway', json(500, { error: { message: 'Overloaded' } }), 502, /anthropic failed \(status 500\): Overloaded/],
    ['text error body', (_q, res) => res.writeHead(503).end('upstream down'), 502, /status 503\): upstream down/],
    ['time-out', () => {}, 504, /anthropic failed \(no status\): no answer within/],
  ];
  for (const [name, reply, status, message] of cases) {
    await t.test(name, async () => {
      vendor.reply = reply;
      const res = await send({ prompt: 'x', model: 'm', vendor: 'anthropic' });
      assert.equal(res.status, status, res.text);
      assert.match(res.json.error, message);
    });
  }
});

test('refused requests', async (t) => {
  const cases = [
    ['no session', { prompt: 'x', model: 'm', vendor: 'anthropic' }, false, 401, /Sign in/],
    ['unknown vendor', { prompt: 'x', model: 'm', vendor: 'openai' }, true, 400, /Unknown AI vendor "openai"/],
    ['inherited property as vendor', { prompt: 'x', model: 'm', vendor: 'toString' }, true, 400, /Unknown AI vendor/],
    ['no vendor', { prompt: 'x', model: 'm' }, true, 400, /vendor is required/],
    ['no model', { prompt: 'x', vendor: 'xai' }, true, 400, /model is required/],
    ['empty prompt', { prompt: '', model: 'm', vendor: 'xai' }, true, 400, /prompt is required/],
    ['prompt over the limit', { prompt: 'x'.repeat(1001), model: 'm', vendor: 'xai' }, true, 413, /too large: 1001 characters, the limit is 1000/],
  ];
  for (const [name, params, signedIn, status, message] of cases) {
    await t.test(name, async () => {
      const res = await send(params, { signedIn });
      assert.equal(res.status, status, res.text);
      assert.match(res.json.error, message);
    });
  }
  assert.equal(vendor.requests.length, 0, 'nothing reached the vendor');
});

test('a vendor without an API key is refused as unconfigured', async () => {
  const saved = server.settings.vendors.xai.apiKey;
  server.settings.vendors.xai.apiKey = '';
  try {
    const res = await send({ prompt: 'x', model: 'm', vendor: 'xai' });
    assert.equal(res.status, 400);
    assert.match(res.json.error, /"xai" is not configured/);
  } finally {
    server.settings.vendors.xai.apiKey = saved;
  }
});
