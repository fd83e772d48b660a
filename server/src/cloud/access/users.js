'use strict';
// People see themselves, the tutorial bot, and the people they share a review or a repository
// with (their names and pictures; e-mail addresses are protected fields).

const p = require('../participants');

const pointers = (className, ids) => ids.map((id) => ({ __type: 'Pointer', className, objectId: id }));

async function usersSharingWith(meId, candidateIds) {
  const master = p.master;
  const shared = new Set();
  const users = pointers('_User', candidateIds);

  const myReviewIds = await p.reviewIdsOf(meId);
  if (myReviewIds.length > 0) {
    const [rows, created] = await Promise.all([
      new Parse.Query('ReviewUser').containedIn('user', users).containedIn('review', pointers('Review', myReviewIds))
        .select('user').limit(10000).find(master),
      new Parse.Query('Review').containedIn('user', users).containedIn('objectId', myReviewIds)
        .select('user').limit(10000).find(master),
    ]);
    for (const row of [...rows, ...created]) if (row.get('user')) shared.add(row.get('user').id);
  }

  const myRepos = await new Parse.Query('UserRepository').equalTo('user', Parse.User.createWithoutData(meId))
    .select('repository').limit(10000).find(master);
  const repoIds = [...new Set(myRepos.map((r) => r.get('repository')?.id).filter(Boolean))];
  if (repoIds.length > 0) {
    const rows = await new Parse.Query('UserRepository').containedIn('user', users)
      .containedIn('repository', pointers('Repository', repoIds)).select('user').limit(10000).find(master);
    for (const row of rows) if (row.get('user')) shared.add(row.get('user').id);
  }
  return shared;
}

function registerUserRules({ tutorialBotEmail }) {
  Parse.Cloud.afterFind(Parse.User, async (request) => {
    if (request.master) return request.objects;
    const me = request.user;
    if (!me) return [];
    const isVisibleAnyway = (u) => u.id === me.id || u.get('username') === tutorialBotEmail;
    const candidates = request.objects.filter((u) => !isVisibleAnyway(u)).map((u) => u.id);
    if (candidates.length === 0) return request.objects;
    const shared = await usersSharingWith(me.id, candidates);
    return request.objects.filter((u) => isVisibleAnyway(u) || shared.has(u.id));
  });
}

module.exports = { registerUserRules };
