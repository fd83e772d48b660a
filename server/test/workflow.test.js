'use strict';
// The review workflow as the server enforces it: one table of changes, each allowed or refused.
// A created the review and is its author; O is an owner, R a reviewer, V an observer.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startTestServer } = require('./helpers/test-server');
const { pointer } = require('./helpers/rest');

let server;
let api;
const people = {};
const ids = {};

before(async () => {
  server = await startTestServer();
  api = server.api;
  for (const name of ['A', 'O', 'R', 'V']) people[name] = await server.newUser(name);
  const asA = { as: people.A.token };
  const user = (name) => pointer('_User', people[name].id);
  const repo = pointer('Repository', (await api.post('/classes/Repository', { url: 'https://x.example/wf' }, asA)).json.objectId);
  ids.repo = repo;
  ids.review = (await api.post('/classes/Review', { user: user('A'), repo, title: 'Flow', state: 'draft' }, asA)).json.objectId;
  const review = pointer('Review', ids.review);
  const participant = async (name, role, status) =>
    (await api.post('/classes/ReviewUser', { user: user(name), review, repo, role, status }, asA)).json.objectId;
  ids.A = await participant('A', 'author', 'observing');
  ids.O = await participant('O', 'owner', 'pending');
  ids.R = await participant('R', 'reviewer', 'pending');
  ids.V = await participant('V', 'observer', 'observing');
  const agent = (await api.get('/classes/Agent?limit=1', asA)).json.results[0];
  ids.agent = (await api.post('/classes/ReviewAgent', { agent: pointer('Agent', agent.objectId), review }, asA)).json.objectId;
});

after(async () => { await server?.stop(); });

// Puts the review in a known state with the master key before each row.
async function prepare({ state = 'reviewing', status = {}, agent = 'pending' }) {
  const put = (path, body) => api.put(path, body, { as: 'master' });
  await put(`/classes/Review/${ids.review}`, { state, title: 'Flow', rating: null });
  const statuses = { A: 'observing', O: 'pending', R: 'pending', V: 'observing', ...status };
  for (const [name, value] of Object.entries(statuses)) {
    await put(`/classes/ReviewUser/${ids[name]}`, { status: value, rating: null, role: { A: 'author', O: 'owner', R: 'reviewer', V: 'observer' }[name] });
  }
  await put(`/classes/ReviewAgent/${ids.agent}`, { status: agent, rating: null });
}

const rows = [
  // [what, actor, before, class, target, change, allowed]
  ['author starts a draft', 'A', { state: 'draft' }, 'Review', 'review', { state: 'reviewing' }, true],
  ['owner starts a draft', 'O', { state: 'draft' }, 'Review', 'review', { state: 'reviewing' }, true],
  ['reviewer cannot start a review', 'R', { state: 'draft' }, 'Review', 'review', { state: 'reviewing' }, false],
  ['observer cannot abandon', 'V', {}, 'Review', 'review', { state: 'abandoned' }, false],
  ['draft cannot jump to approved', 'A', { state: 'draft' }, 'Review', 'review', { state: 'approved' }, false],
  ['approved is final', 'A', { state: 'approved' }, 'Review', 'review', { state: 'reviewing' }, false],
  ['abandoned is final', 'A', { state: 'abandoned' }, 'Review', 'review', { state: 'draft' }, false],
  ['unknown state name', 'A', {}, 'Review', 'review', { state: 'archived' }, false],
  ['owner requests rework', 'O', {}, 'Review', 'review', { state: 'reworking' }, true],
  ['author submits rework', 'A', { state: 'reworking' }, 'Review', 'review', { state: 'reviewing' }, true],
  ['reviewer who requested changes sends it to rework', 'R', { status: { R: 'changesRequested' } }, 'Review', 'review', { state: 'reworking' }, true],
  ['reviewer still in progress cannot', 'R', { status: { R: 'inProgress' } }, 'Review', 'review', { state: 'reworking' }, false],
  ['reviewer cannot approve the whole review', 'R', { status: { R: 'approved' } }, 'Review', 'review', { state: 'approved' }, false],
  ['reviewer cannot rename', 'R', {}, 'Review', 'review', { title: 'Mine' }, false],
  ['author renames', 'A', {}, 'Review', 'review', { title: 'Better' }, true],
  ['a participant recalculates the rating', 'R', {}, 'Review', 'review', { rating: 4.5 }, true],
  ['a rating above 5', 'R', {}, 'Review', 'review', { rating: 9 }, false],

  ['reviewer starts reviewing', 'R', {}, 'ReviewUser', 'R', { status: 'inProgress' }, true],
  ['reviewer skips to approved', 'R', {}, 'ReviewUser', 'R', { status: 'approved' }, false],
  ['reviewer approves with a rating', 'R', { status: { R: 'inProgress' } }, 'ReviewUser', 'R', { status: 'approved', rating: 4 }, true],
  ['reviewer requests changes', 'R', { status: { R: 'inProgress' } }, 'ReviewUser', 'R', { status: 'changesRequested' }, true],
  ['a rating without approving', 'R', { status: { R: 'inProgress' } }, 'ReviewUser', 'R', { rating: 3 }, false],
  ['observer cannot start reviewing', 'V', {}, 'ReviewUser', 'V', { status: 'inProgress' }, false],
  ['role cannot change', 'R', {}, 'ReviewUser', 'R', { role: 'owner' }, false],
  ['author cannot approve for the reviewer', 'A', { status: { R: 'inProgress' } }, 'ReviewUser', 'R', { status: 'approved' }, false],
  ['rework resets an approved reviewer', 'A', { state: 'reworking', status: { R: 'approved' } }, 'ReviewUser', 'R', { status: 'pending' }, true],
  ['rework resets a reviewer still in progress', 'O', { status: { R: 'inProgress' } }, 'ReviewUser', 'R', { status: 'pending' }, true],
  ['rework leaves observers alone', 'A', {}, 'ReviewUser', 'V', { status: 'pending' }, false],
  ['a reviewer cannot reset the owner', 'R', { status: { O: 'inProgress' } }, 'ReviewUser', 'O', { status: 'pending' }, false],

  ['a participant runs an agent', 'R', {}, 'ReviewAgent', 'agent', { status: 'running' }, true],
  ['an agent completes with a rating', 'A', { agent: 'running' }, 'ReviewAgent', 'agent', { status: 'completed', rating: 4 }, true],
  ['a completed agent does not run again', 'A', { agent: 'completed' }, 'ReviewAgent', 'agent', { status: 'running' }, false],
  ['a running agent is restarted', 'R', { agent: 'running' }, 'ReviewAgent', 'agent', { status: 'pending', rating: null }, true],
  ['rework resets a completed agent', 'A', { agent: 'completed' }, 'ReviewAgent', 'agent', { status: 'pending' }, true],
  ['an agent rating above 5', 'A', { agent: 'running' }, 'ReviewAgent', 'agent', { status: 'completed', rating: 7 }, false],
  ['an agent cannot be moved to another agent', 'A', {}, 'ReviewAgent', 'agent', { agent: pointer('Agent', 'other') }, false],
];

test('workflow changes', async (t) => {
  for (const [what, actor, state, className, target, change, allowed] of rows) {
    await t.test(what, async () => {
      await prepare(state);
      const id = target === 'review' ? ids.review : ids[target];
      const res = await api.put(`/classes/${className}/${id}`, change, { as: people[actor].token });
      if (allowed) assert.equal(res.status, 200, res.text);
      else assert.ok(res.status >= 400, `expected a refusal, got ${res.status} ${res.text}`);
    });
  }
});

test('what a new review and its parts start as', async (t) => {
  const asA = { as: people.A.token };
  const me = pointer('_User', people.A.id);
  const cases = [
    ['a draft review', 'Review', { user: me, repo: ids.repo, state: 'draft' }, true],
    ['a review without state', 'Review', { user: me, repo: ids.repo }, true],
    ['a review born approved', 'Review', { user: me, repo: ids.repo, state: 'approved' }, false],
    ['a review born reviewing', 'Review', { user: me, repo: ids.repo, state: 'reviewing' }, false],
    ['a tutorial review born reviewing', 'Review', { user: me, repo: ids.repo, state: 'reviewing', tutorial: true }, true],
    ['a review born rated', 'Review', { user: me, repo: ids.repo, rating: 5 }, false],
  ];
  for (const [what, className, body, allowed] of cases) {
    await t.test(what, async () => {
      const res = await api.post(`/classes/${className}`, body, asA);
      if (allowed) assert.equal(res.status, 201, res.text);
      else assert.ok(res.status >= 400, `expected a refusal, got ${res.status} ${res.text}`);
    });
  }

  const review = pointer('Review', ids.review);
  const parts = [
    ['an observer starts observing', { role: 'observer', status: 'observing' }, true],
    ['an author other than the creator starts observing', { role: 'author', status: 'observing' }, true],
    ['a reviewer starts pending', { role: 'reviewer', status: 'pending' }, true],
    ['a reviewer without status', { role: 'reviewer' }, true],
    ['a reviewer born approved', { role: 'reviewer', status: 'approved' }, false],
    ['an observer born pending', { role: 'observer', status: 'pending' }, false],
    ['a participant born rated', { role: 'owner', status: 'pending', rating: 5 }, false],
  ];
  for (const [what, body, allowed] of parts) {
    await t.test(what, async () => {
      const someone = await server.newUser('someone');
      const res = await api.post('/classes/ReviewUser', { user: pointer('_User', someone.id), review, repo: ids.repo, ...body }, asA);
      if (allowed) assert.equal(res.status, 201, res.text);
      else assert.ok(res.status >= 400, `expected a refusal, got ${res.status} ${res.text}`);
    });
  }
  await t.test('an agent born running', async () => {
    const agent = (await api.get('/classes/Agent?limit=1', asA)).json.results[0];
    const res = await api.post('/classes/ReviewAgent', { agent: pointer('Agent', agent.objectId), review, status: 'running' }, asA);
    assert.ok(res.status >= 400);
  });
});
