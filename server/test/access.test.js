'use strict';
// Who may read and write what. A owns a review with C as reviewer; B is an outsider.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startTestServer } = require('./helpers/test-server');
const { pointer, where } = require('./helpers/rest');
const { connectLiveQuery } = require('./helpers/live-query');

let server;
let api;
let A;
let B;
let C;
const ids = {};

const create = async (className, body, as) => {
  const res = await api.post(`/classes/${className}`, body, { as });
  assert.equal(res.status, 201, `${className} create: ${res.text}`);
  return res.json.objectId;
};

before(async () => {
  server = await startTestServer();
  api = server.api;
  [A, B, C] = [await server.newUser('alice'), await server.newUser('bob'), await server.newUser('carol')];
  const me = (u) => pointer('_User', u.id);

  ids.repo = await create('Repository', { url: 'https://github.com/acme/widgets' }, A.token);
  const repo = pointer('Repository', ids.repo);
  ids.userRepo = await create('UserRepository', {
    user: me(A), repository: repo, displayName: 'widgets', accountName: 'alice@github.com', localPathWindows: 'C:\\src\\widgets',
    lastOpenedAt: { __type: 'Date', iso: new Date().toISOString() },
  }, A.token);
  ids.review = await create('Review', { user: me(A), repo, title: 'Fix it', state: 'draft' }, A.token);
  const review = pointer('Review', ids.review);
  ids.reviewUserA = await create('ReviewUser', { user: me(A), review, repo, role: 'author', status: 'observing' }, A.token);
  ids.reviewUserC = await create('ReviewUser', { user: me(C), review, repo, role: 'reviewer', status: 'pending' }, A.token);
  ids.commit = await create('ReviewCommit', { hash: 'a'.repeat(40), review }, A.token);
  ids.annotation = await create('ReviewAnnotation', { review, user: me(A), body: 'Mine', type: 'comment' }, A.token);
  ids.notificationForA = await create('Notification', {
    targetUser: me(A), creator: me(C), review, message: 'carol approved', type: 'reviewApproved', isRead: false,
  }, C.token);
  ids.tokenUsage = await create('TokenUsage', { user: me(A), inputTokens: 10, outputTokens: 2, model: 'm', vendor: 'xai' }, A.token);
});

after(async () => { await server?.stop(); });

const refusedStatus = (res) => res.status >= 400;

test('an outsider is refused everywhere', async (t) => {
  const review = pointer('Review', ids.review);
  const attempts = [
    ['reads A\'s UserRepository', () => api.get(`/classes/UserRepository/${ids.userRepo}`, { as: B.token })],
    ['updates A\'s UserRepository', () => api.put(`/classes/UserRepository/${ids.userRepo}`, { displayName: 'x' }, { as: B.token })],
    ['deletes A\'s UserRepository', () => api.del(`/classes/UserRepository/${ids.userRepo}`, { as: B.token })],
    ['reads A\'s Notification', () => api.get(`/classes/Notification/${ids.notificationForA}`, { as: B.token })],
    ['updates A\'s Notification', () => api.put(`/classes/Notification/${ids.notificationForA}`, { isRead: true }, { as: B.token })],
    ['deletes A\'s Notification', () => api.del(`/classes/Notification/${ids.notificationForA}`, { as: B.token })],
    ['reads A\'s Review', () => api.get(`/classes/Review/${ids.review}`, { as: B.token })],
    ['updates A\'s Review', () => api.put(`/classes/Review/${ids.review}`, { title: 'mine now' }, { as: B.token })],
    ['deletes A\'s Review', () => api.del(`/classes/Review/${ids.review}`, { as: B.token })],
    ['reads a ReviewUser', () => api.get(`/classes/ReviewUser/${ids.reviewUserC}`, { as: B.token })],
    ['updates a ReviewUser', () => api.put(`/classes/ReviewUser/${ids.reviewUserC}`, { status: 'approved' }, { as: B.token })],
    ['deletes a ReviewUser', () => api.del(`/classes/ReviewUser/${ids.reviewUserC}`, { as: B.token })],
    ['reads a ReviewAnnotation', () => api.get(`/classes/ReviewAnnotation/${ids.annotation}`, { as: B.token })],
    ['updates a ReviewAnnotation', () => api.put(`/classes/ReviewAnnotation/${ids.annotation}`, { body: 'x' }, { as: B.token })],
    ['deletes a ReviewAnnotation', () => api.del(`/classes/ReviewAnnotation/${ids.annotation}`, { as: B.token })],
    ['reads A\'s TokenUsage', () => api.get(`/classes/TokenUsage/${ids.tokenUsage}`, { as: B.token })],
    ['updates A\'s TokenUsage', () => api.put(`/classes/TokenUsage/${ids.tokenUsage}`, { inputTokens: 0 }, { as: B.token })],
    ['deletes A\'s TokenUsage', () => api.del(`/classes/TokenUsage/${ids.tokenUsage}`, { as: B.token })],
    ['records TokenUsage for A', () => api.post('/classes/TokenUsage', { user: pointer('_User', A.id), inputTokens: 1 }, { as: B.token })],
    ['reads A as a user', () => api.get(`/users/${A.id}`, { as: B.token })],
    ['adds an annotation to the review', () => api.post('/classes/ReviewAnnotation', { review, user: pointer('_User', B.id), body: 'hi' }, { as: B.token })],
    ['adds an agent annotation to the review', () => api.post('/classes/ReviewAnnotation', { review, agent: pointer('Agent', 'x'), body: 'hi' }, { as: B.token })],
    ['adds themselves as a participant', () => api.post('/classes/ReviewUser', { review, user: pointer('_User', B.id), role: 'reviewer' }, { as: B.token })],
    ['notifies A about the review', () => api.post('/classes/Notification', { targetUser: pointer('_User', A.id), creator: pointer('_User', B.id), review, message: 'x' }, { as: B.token })],
    ['registers a repository for A', () => api.post('/classes/UserRepository', { user: pointer('_User', A.id), repository: pointer('Repository', ids.repo) }, { as: B.token })],
    ['creates a review in A\'s name', () => api.post('/classes/Review', { user: pointer('_User', A.id), title: 'x' }, { as: B.token })],
    ['changes A\'s profile', () => api.put(`/users/${A.id}`, { displayName: 'hacked' }, { as: B.token })],
    ['deletes a Repository', () => api.del(`/classes/Repository/${ids.repo}`, { as: B.token })],
    ['changes a Repository', () => api.put(`/classes/Repository/${ids.repo}`, { url: 'https://evil' }, { as: B.token })],
    ['creates an Agent', () => api.post('/classes/Agent', { name: 'Evil', vendor: 'xai' }, { as: B.token })],
  ];
  for (const [name, attempt] of attempts) {
    await t.test(name, async () => {
      const res = await attempt();
      assert.ok(refusedStatus(res), `expected a refusal, got ${res.status} ${res.text}`);
    });
  }

  const queries = [
    ['UserRepository', { user: pointer('_User', A.id) }],
    ['Notification', { targetUser: pointer('_User', A.id) }],
    ['Review', {}],
    ['ReviewUser', { review }],
    ['ReviewAnnotation', { review }],
    ['ReviewCommit', { review }],
    ['TokenUsage', {}],
    ['_User', { username: A.email }],
  ];
  for (const [className, constraints] of queries) {
    await t.test(`finds nothing of A's in ${className}`, async () => {
      const path = className === '_User' ? '/users' : `/classes/${className}`;
      const res = await api.get(`${path}?${where(constraints)}`, { as: B.token });
      assert.equal(res.status, 200, res.text);
      assert.deepEqual(res.json.results.filter((r) => r.objectId !== B.id), []);
    });
  }

  await t.test('nothing is readable without a session', async () => {
    for (const className of ['Repository', 'Agent', 'Review', 'Notification', 'UserRepository']) {
      const res = await api.get(`/classes/${className}`);
      assert.ok(refusedStatus(res), `${className}: ${res.status}`);
    }
    assert.ok(refusedStatus(await api.get('/users')));
  });
});

test('state unchanged after the refused writes', async () => {
  const review = await api.get(`/classes/Review/${ids.review}`, { as: 'master' });
  assert.equal(review.json.title, 'Fix it');
  const userRepo = await api.get(`/classes/UserRepository/${ids.userRepo}`, { as: 'master' });
  assert.equal(userRepo.json.displayName, 'widgets');
  const me = await api.get(`/users/${A.id}`, { as: 'master' });
  assert.equal(me.json.displayName, 'alice');
});

test('participants see the review, each other\'s names, and never each other\'s e-mail', async () => {
  const review = pointer('Review', ids.review);
  const users = await api.get(`/classes/ReviewUser?${where({ review })}&include=user`, { as: C.token });
  assert.equal(users.status, 200, users.text);
  const byId = Object.fromEntries(users.json.results.map((r) => [r.user.objectId, r.user]));
  assert.equal(byId[A.id].displayName, 'alice');
  assert.equal(byId[A.id].email, undefined);
  assert.equal(byId[C.id].email, C.email, 'own address stays readable');

  const reviews = await api.get(`/classes/Review?${where({ objectId: { $in: [ids.review] } })}&include=user`, { as: C.token });
  assert.equal(reviews.json.results.length, 1);
  assert.equal(reviews.json.results[0].user.email, undefined);

  const direct = await api.get(`/users/${A.id}`, { as: C.token });
  assert.equal(direct.status, 200);
  assert.equal(direct.json.email, undefined);
});

test('participants write what the review flow needs, nothing else', async (t) => {
  const review = pointer('Review', ids.review);
  await t.test('a reviewer moves their own status', async () => {
    const res = await api.put(`/classes/ReviewUser/${ids.reviewUserC}`, { status: 'inProgress' }, { as: C.token });
    assert.equal(res.status, 200, res.text);
  });
  await t.test('a participant posts an annotation as themselves and an agent annotation', async () => {
    await create('ReviewAnnotation', { review, user: pointer('_User', C.id), body: 'Nit', type: 'defect', filePath: 'a.c', lineNumber: 3 }, C.token);
    await create('ReviewAnnotation', { review, agent: pointer('Agent', 'someAgent'), body: 'Summary', type: 'comment' }, C.token);
  });
  await t.test('a participant may not post in someone else\'s name', async () => {
    const res = await api.post('/classes/ReviewAnnotation', { review, user: pointer('_User', A.id), body: 'forged' }, { as: C.token });
    assert.equal(res.status, 400);
  });
  await t.test('only the author deletes an annotation; only the creator deletes the review', async () => {
    assert.ok(refusedStatus(await api.del(`/classes/ReviewAnnotation/${ids.annotation}`, { as: C.token })));
    assert.ok(refusedStatus(await api.del(`/classes/Review/${ids.review}`, { as: C.token })));
    assert.ok(refusedStatus(await api.post('/classes/ReviewUser', { review, user: pointer('_User', B.id) }, { as: C.token })));
  });
  await t.test('pointers and access rights cannot be rewritten', async () => {
    assert.ok(refusedStatus(await api.put(`/classes/ReviewUser/${ids.reviewUserC}`, { user: pointer('_User', B.id) }, { as: C.token })));
    const res = await api.put(`/classes/ReviewCommit/${ids.commit}`, { ACL: { '*': { read: true, write: true } } }, { as: C.token });
    assert.equal(res.status, 200);
    assert.ok(refusedStatus(await api.get(`/classes/ReviewCommit/${ids.commit}`, { as: B.token })), 'the ACL stayed');
  });
  await t.test('the target marks its notification read', async () => {
    const res = await api.put(`/classes/Notification/${ids.notificationForA}`, { isRead: true }, { as: A.token });
    assert.equal(res.status, 200, res.text);
  });
});

test('users who registered the same repository see each other as candidates, without private fields', async () => {
  const D = await server.newUser('dave');
  await create('UserRepository', { user: pointer('_User', D.id), repository: pointer('Repository', ids.repo), displayName: 'w' }, D.token);
  const res = await api.get(`/classes/UserRepository?${where({ repository: pointer('Repository', ids.repo), user: { $ne: pointer('_User', D.id) } })}&include=user`, { as: D.token });
  assert.equal(res.status, 200, res.text);
  assert.equal(res.json.results.length, 1);
  const [row] = res.json.results;
  assert.equal(row.user.objectId, A.id);
  assert.equal(row.user.displayName, 'alice');
  assert.equal(row.user.email, undefined);
  for (const field of ['localPathWindows', 'accountName', 'displayName', 'lastOpenedAt']) assert.equal(row[field], undefined, field);

  const own = await api.get(`/classes/UserRepository?${where({ user: pointer('_User', A.id), lastOpenedAt: { $exists: true } })}&include=repository&order=-lastOpenedAt&limit=10`, { as: A.token });
  assert.equal(own.json.results.length, 1);
  assert.equal(own.json.results[0].localPathWindows, 'C:\\src\\widgets');
  assert.equal(own.json.results[0].repository.url, 'https://github.com/acme/widgets');
});

test('the tutorial: finding the bot, its participant and its replies', async (t) => {
  const botEmail = server.settings.tutorialBotEmail;
  const found = await api.get(`/users?${where({ username: botEmail })}`, { as: B.token });
  assert.equal(found.json.results.length, 1, 'any signed-in user finds the bot');
  const bot = pointer('_User', found.json.results[0].objectId);
  const me = pointer('_User', B.id);
  const repo = pointer('Repository', ids.repo);

  const tutorial = pointer('Review', await create('Review', { user: me, repo, title: 'Tutorial', state: 'reviewing', tutorial: true, tutorialStep: 0 }, B.token));
  await create('ReviewUser', { user: bot, review: tutorial, repo, role: 'author', status: 'observing' }, B.token);
  await create('ReviewUser', { user: me, review: tutorial, repo, role: 'reviewer', status: 'pending' }, B.token);

  await t.test('the tutorial user posts the bot\'s reply', async () => {
    await create('ReviewAnnotation', { review: tutorial, user: bot, body: 'Good catch!', type: 'comment', filePath: 'x.js', lineNumber: 4, hash: 'b'.repeat(40) }, B.token);
  });
  await t.test('nobody posts as the bot on an ordinary review', async () => {
    const res = await api.post('/classes/ReviewAnnotation', { review: pointer('Review', ids.review), user: bot, body: 'x' }, { as: A.token });
    assert.equal(res.status, 400);
  });
  await t.test('the creator deletes the whole review, parts first', async () => {
    for (const className of ['ReviewAnnotation', 'ReviewUser']) {
      const parts = await api.get(`/classes/${className}?${where({ review: tutorial })}`, { as: B.token });
      assert.ok(parts.json.results.length > 0);
      for (const part of parts.json.results) {
        const res = await api.del(`/classes/${className}/${part.objectId}`, { as: B.token });
        assert.equal(res.status, 200, res.text);
      }
    }
    const res = await api.del(`/classes/Review/${tutorial.objectId}`, { as: B.token });
    assert.equal(res.status, 200, res.text);
    const roles = await api.get(`/roles?${where({ name: `review_${tutorial.objectId}` })}`, { as: 'master' });
    assert.equal(roles.json.results.length, 0, 'the participants\' role went with the review');
  });
});

test('live events reach participants and targets only', async () => {
  const review = pointer('Review', ids.review);
  const outsider = await connectLiveQuery(server, B.token);
  const reviewer = await connectLiveQuery(server, C.token);
  try {
    const spyOnA = await outsider.subscribe('Notification', { targetUser: pointer('_User', A.id) });
    const spyOnReview = await outsider.subscribe('ReviewAnnotation', { review });
    const ownNotes = await outsider.subscribe('Notification', { targetUser: pointer('_User', B.id) });
    const carolNotes = await reviewer.subscribe('Notification', { targetUser: pointer('_User', C.id) });
    const carolAnnotations = await reviewer.subscribe('ReviewAnnotation', { review });

    await create('ReviewAnnotation', { review, user: pointer('_User', A.id), body: 'Live', type: 'comment' }, A.token);
    const noteForCarol = await create('Notification', { targetUser: pointer('_User', C.id), creator: pointer('_User', A.id), review, message: 'alice commented', type: 'annotationAdded' }, A.token);
    await create('Notification', { targetUser: pointer('_User', A.id), creator: pointer('_User', C.id), review, message: 'carol again', type: 'annotationAdded' }, C.token);

    const annotationEvent = await reviewer.waitFor((m) => m.requestId === carolAnnotations && m.op === 'create', 'annotation create');
    assert.equal(annotationEvent.object.body, 'Live');
    const noteEvent = await reviewer.waitFor((m) => m.requestId === carolNotes && m.op === 'create', 'notification create');
    assert.equal(noteEvent.object.objectId, noteForCarol);

    // A later event the outsider may see proves the earlier ones were not merely slow.
    const D = await server.newUser('dan');
    const sentinelReview = pointer('Review', await create('Review', { user: pointer('_User', D.id), title: 'Sentinel' }, D.token));
    await create('ReviewUser', { user: pointer('_User', B.id), review: sentinelReview, role: 'reviewer' }, D.token);
    await create('Notification', { targetUser: pointer('_User', B.id), creator: pointer('_User', D.id), review: sentinelReview, message: 'for bob' }, D.token);
    await outsider.waitFor((m) => m.requestId === ownNotes && m.op === 'create', 'own notification');
    assert.deepEqual(outsider.eventsFor(spyOnA), []);
    assert.deepEqual(outsider.eventsFor(spyOnReview), []);
  } finally {
    outsider.close();
    reviewer.close();
  }
});

test('a new review\'s events reach its creator and new participants at once', async () => {
  // Both are connected (and their roles known to LiveQuery) before the review exists.
  const creator = await connectLiveQuery(server, A.token);
  const reviewer = await connectLiveQuery(server, C.token);
  try {
    await creator.subscribe('Notification', { targetUser: pointer('_User', A.id) });
    await reviewer.subscribe('Notification', { targetUser: pointer('_User', C.id) });
    const repo = pointer('Repository', ids.repo);
    const review = pointer('Review', await create('Review', { user: pointer('_User', A.id), repo, title: 'Fresh' }, A.token));
    await create('ReviewUser', { user: pointer('_User', C.id), review, repo, role: 'reviewer' }, A.token);
    const forCreator = await creator.subscribe('ReviewAnnotation', { review });
    const forReviewer = await reviewer.subscribe('ReviewAnnotation', { review });
    await create('ReviewAnnotation', { review, user: pointer('_User', A.id), body: 'First', type: 'comment' }, A.token);
    await creator.waitFor((m) => m.requestId === forCreator && m.op === 'create', 'creator event', 3000);
    await reviewer.waitFor((m) => m.requestId === forReviewer && m.op === 'create', 'reviewer event', 3000);
  } finally {
    creator.close();
    reviewer.close();
  }
});
