'use strict';
// Who takes part in a review: its creator and every ReviewUser's user. Each review has a role
// "review_<id>" holding those users; the review and its parts carry an ACL for that role, so
// reads, includes and live events are limited to participants by Parse itself.

const Config = require('parse-server/lib/Config');

const master = { useMasterKey: true };

// LiveQuery keeps each session's roles for a few seconds, and Parse Server refreshes them only
// for the user who saved the role (here the master key): tell it the member's roles changed, or
// a new participant misses the review's events for that long.
function forgetCachedRoles(userId) {
  Config.get(Parse.applicationId)?.liveQueryController?.clearCachedRoles({ id: userId });
}

const roleNameOf = (reviewId) => `review_${reviewId}`;

function roleAcl(reviewId) {
  const acl = new Parse.ACL();
  acl.setRoleReadAccess(roleNameOf(reviewId), true);
  acl.setRoleWriteAccess(roleNameOf(reviewId), true);
  return acl;
}

async function fetchReview(pointer) {
  if (!pointer || !pointer.id) return null;
  try {
    return await new Parse.Query('Review').get(pointer.id, master);
  } catch (err) {
    if (err.code === Parse.Error.OBJECT_NOT_FOUND) return null;
    throw err;
  }
}

async function isParticipant(userId, review) {
  if (!userId || !review) return false;
  if (review.get('user')?.id === userId) return true;
  const query = new Parse.Query('ReviewUser');
  query.equalTo('review', review.toPointer());
  query.equalTo('user', Parse.User.createWithoutData(userId));
  return (await query.first(master)) !== undefined;
}

async function findRole(reviewId) {
  return new Parse.Query(Parse.Role).equalTo('name', roleNameOf(reviewId)).first(master);
}

async function createRole(review, creator) {
  const role = new Parse.Role(roleNameOf(review.id), new Parse.ACL());
  role.getUsers().add(creator);
  await role.save(null, master);
  forgetCachedRoles(creator.id);
}

async function addToRole(reviewId, user) {
  const role = await findRole(reviewId);
  if (!role) return;
  role.getUsers().add(user);
  await role.save(null, master);
  forgetCachedRoles(user.id);
}

async function removeFromRole(reviewId, user) {
  const role = await findRole(reviewId);
  if (!role) return;
  role.getUsers().remove(user);
  await role.save(null, master);
  forgetCachedRoles(user.id);
}

async function deleteRole(reviewId) {
  const role = await findRole(reviewId);
  if (role) await role.destroy(master);
}

/** Ids of every review the user takes part in. */
async function reviewIdsOf(userId) {
  const me = Parse.User.createWithoutData(userId);
  const asParticipant = new Parse.Query('ReviewUser').equalTo('user', me).select('review').limit(10000);
  const asCreator = new Parse.Query('Review').equalTo('user', me).select('objectId').limit(10000);
  const [rows, created] = await Promise.all([asParticipant.find(master), asCreator.find(master)]);
  const ids = new Set(created.map((r) => r.id));
  for (const row of rows) if (row.get('review')) ids.add(row.get('review').id);
  return [...ids];
}

module.exports = {
  master,
  roleNameOf,
  roleAcl,
  fetchReview,
  isParticipant,
  createRole,
  addToRole,
  removeFromRole,
  deleteRole,
  reviewIdsOf,
};
