'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startTestServer, mailTo } = require('./helpers/test-server');
const { request, where } = require('./helpers/rest');

let server;
before(async () => { server = await startTestServer(); });
after(async () => { await server?.stop(); });

const signUp = (email, password = 'Passw0rdX', displayName = 'Someone') =>
  server.api.post('/functions/signUp', { email, password, displayName });

test('signUp creates the user under its lower-cased address, without a session', async () => {
  const res = await signUp('  New.Person@Example.COM ', 'Passw0rdX', 'New Person');
  assert.equal(res.status, 200, res.text);
  assert.ok(res.json.result);

  const users = await server.api.get(`/users?${where({ username: 'new.person@example.com' })}`, { as: 'master' });
  assert.equal(users.json.results.length, 1);
  const [user] = users.json.results;
  assert.equal(user.email, 'new.person@example.com');
  assert.equal(user.displayName, 'New Person');

  const sessions = await server.api.get(`/classes/_Session?${where({ user: { __type: 'Pointer', className: '_User', objectId: user.objectId } })}`, { as: 'master' });
  assert.equal(sessions.json.results.length, 0, 'sign-up must not sign the user in');

  const login = await server.api.post('/login', { username: 'new.person@example.com', password: 'Passw0rdX' });
  assert.equal(login.status, 200, login.text);
  assert.ok(login.json.sessionToken);
});

test('signUp refuses with a readable message', async (t) => {
  await signUp('taken@example.com');
  const cases = [
    ['address taken in another letter case', 'TAKEN@Example.com', 'Passw0rdX', 'An account with this email address already exists.'],
    ['malformed address', 'not-an-address', 'Passw0rdX', 'Please enter a valid email address.'],
    ['empty address', '   ', 'Passw0rdX', 'Please enter a valid email address.'],
    ['short password', 'a1@example.com', 'Pw0rd', 'Password must be at least 8 characters'],
    ['no uppercase letter', 'a2@example.com', 'passw0rdx', 'Password must contain at least one uppercase letter'],
    ['no lowercase letter', 'a3@example.com', 'PASSW0RDX', 'Password must contain at least one lowercase letter'],
    ['no digit', 'a4@example.com', 'Passwordx', 'Password must contain at least one digit'],
    ['non-ASCII letters do not count', 'a5@example.com', 'ÄÖÜßäöü1', 'Password must contain at least one uppercase letter'],
  ];
  for (const [name, email, password, message] of cases) {
    await t.test(name, async () => {
      const res = await signUp(email, password);
      assert.equal(res.status, 400);
      assert.equal(res.json.error, message);
    });
  }
});

test('accounts are made by signUp only, not by the stock sign-up endpoint', async () => {
  const res = await server.api.post('/users', { username: 'direct@example.com', password: 'weak' });
  assert.notEqual(res.status, 201);
  assert.equal(res.json.code, 119);
});

test('sign-in, sign-out and a wrong password', async () => {
  const user = await server.newUser('signin');
  const me = await server.api.get('/users/me', { as: user.token });
  assert.equal(me.status, 200);
  assert.equal(me.json.email, user.email, 'a user reads their own address');

  const out = await server.api.post('/logout', {}, { as: user.token });
  assert.equal(out.status, 200);
  const after = await server.api.get('/users/me', { as: user.token });
  assert.equal(after.status, 400);
  assert.equal(after.json.code, 209);

  const wrong = await server.api.post('/login', { username: user.email, password: 'Wrong0ne!' });
  assert.equal(wrong.status, 404);
  assert.equal(wrong.json.code, 101);
});

test('the verification link in the mail verifies the address', async () => {
  await signUp('verify.me@example.com');
  const mail = await mailTo(server, 'verify.me@example.com');
  assert.ok(mail, 'a verification mail was written');
  const link = mail.match(/https?:\/\/\S+verify_email\S+/)[0];
  const res = await request(link);
  assert.ok(res.status >= 200 && res.status < 400, `link answered ${res.status}`);
  const users = await server.api.get(`/users?${where({ username: 'verify.me@example.com' })}`, { as: 'master' });
  assert.equal(users.json.results[0].emailVerified, true);
});

test('password reset: the mailed link sets a new password, which must follow the rules', async () => {
  const user = await server.newUser('reset');
  const ask = await server.api.post('/requestPasswordReset', { email: user.email });
  assert.equal(ask.status, 200, ask.text);
  const mail = await mailTo(server, user.email, { matching: /password_reset/ });
  assert.ok(mail, 'a reset mail was written');
  const link = new URL(mail.match(/https?:\/\/\S+request_password_reset\S+/)[0]);
  const token = link.searchParams.get('token');
  const resetUrl = `${link.origin}${link.pathname}`;
  const form = (password) => request(resetUrl, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ token, new_password: password, username: user.email }).toString(),
  });

  await form('weakpass');
  const stillOld = await server.api.post('/login', { username: user.email, password: user.password });
  assert.equal(stillOld.status, 200, 'a weak new password is refused');

  await form('N3wPassword');
  const withNew = await server.api.post('/login', { username: user.email, password: 'N3wPassword' });
  assert.equal(withNew.status, 200, withNew.text);
});
