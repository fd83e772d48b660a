'use strict';
// The review workflow, enforced on the server so that two clients cannot race a review into a
// state the tables forbid and a participant cannot set what their role does not allow.

const { forbidden, invalid } = require('./errors');
const p = require('./participants');

const REVIEW = {
  draft: ['reviewing', 'abandoned'],
  reviewing: ['approved', 'reworking', 'abandoned'],
  reworking: ['reviewing', 'approved', 'abandoned'],
  approved: [],
  abandoned: [],
};
const REVIEWER = {
  pending: ['inProgress'],
  inProgress: ['approved', 'changesRequested'],
  approved: ['pending'],
  changesRequested: ['pending'],
  observing: [],
};
const AGENT = {
  pending: ['running'],
  running: ['completed', 'failed'],
  completed: ['pending'],
  failed: ['pending'],
};
const ROLES = ['author', 'owner', 'reviewer', 'observer'];

const canTransition = (table, from, to) => Boolean(table[from]?.includes(to));

function nameOr(object, key, fallback, table) {
  const value = object.get(key);
  if (value === undefined || value === null) return fallback;
  if (typeof value !== 'string' || !Object.hasOwn(table, value)) throw invalid(`${object.className}.${key}: unknown value "${value}".`);
  return value;
}

const changed = (request, key) => request.object.dirty(key);
const changedKeys = (request) => request.object.dirtyKeys().filter((k) => !['updatedAt', 'ACL'].includes(k));

/** The caller's own participant row of a review, or undefined. */
async function ownParticipant(userId, reviewPointer) {
  return new Parse.Query('ReviewUser')
    .equalTo('review', reviewPointer)
    .equalTo('user', Parse.User.createWithoutData(userId))
    .first(p.master);
}

/** May manage the review: its creator, or a participant whose role is author or owner. */
async function isManager(userId, review) {
  if (review.get('user')?.id === userId) return true;
  const rows = await new Parse.Query('ReviewUser')
    .equalTo('review', review.toPointer())
    .equalTo('user', Parse.User.createWithoutData(userId))
    .containedIn('role', ['author', 'owner'])
    .count(p.master);
  return rows > 0;
}

function checkRating(value) {
  if (value === undefined || value === null) return;
  if (typeof value !== 'number' || !Number.isFinite(value) || value < 0 || value > 5) {
    throw invalid('A rating is a number from 0 to 5.');
  }
}

// --- Review ---------------------------------------------------------------------------------

function checkNewReview(review) {
  const state = nameOr(review, 'state', 'draft', REVIEW);
  // The tutorial starts its review directly in "reviewing".
  const allowed = review.get('tutorial') === true ? ['draft', 'reviewing'] : ['draft'];
  if (!allowed.includes(state)) throw forbidden(`A new review starts as ${allowed.join(' or ')}.`);
  if (review.get('rating') !== undefined && review.get('rating') !== null) throw forbidden('A new review has no rating yet.');
}

async function checkReviewUpdate(request) {
  const { user } = request;
  const review = request.object;
  const keys = changedKeys(request);
  if (keys.length === 0) return;
  checkRating(review.get('rating'));
  // Any participant recalculates the rating after approving or running an agent.
  const managerKeys = keys.filter((k) => k !== 'rating');
  if (managerKeys.length === 0) return;

  const from = nameOr(request.original, 'state', 'draft', REVIEW);
  const to = nameOr(review, 'state', 'draft', REVIEW);
  const manager = await isManager(user.id, review);
  if (from !== to) {
    if (!canTransition(REVIEW, from, to)) throw forbidden(`A review cannot go from ${from} to ${to}.`);
    // A reviewer's request for changes sends the review to rework.
    const reviewerRequestsRework = !manager && from === 'reviewing' && to === 'reworking'
      && (await ownParticipant(user.id, review.toPointer()))?.get('status') === 'changesRequested';
    if (!manager && !reviewerRequestsRework) throw forbidden('Only the author or owner moves a review along.');
    if (managerKeys.some((k) => k !== 'state') && !manager) throw forbidden('Only the author or owner changes a review.');
    return;
  }
  if (!manager) throw forbidden('Only the author or owner changes a review.');
}

// --- ReviewUser -----------------------------------------------------------------------------

function checkNewParticipantState(part) {
  const role = nameOr(part, 'role', 'observer', Object.fromEntries(ROLES.map((r) => [r, []])));
  const status = nameOr(part, 'status', 'pending', REVIEWER);
  const expected = role === 'author' || role === 'observer' ? 'observing' : 'pending';
  if (status !== expected) throw forbidden(`A new ${role} starts as ${expected}.`);
  if (part.get('rating') !== undefined && part.get('rating') !== null) throw forbidden('A new participant has no rating yet.');
}

async function checkParticipantUpdate(request) {
  const { user } = request;
  const part = request.object;
  const keys = changedKeys(request);
  if (keys.length === 0) return;
  if (keys.includes('role')) throw forbidden('A participant\'s role does not change.');
  checkRating(part.get('rating'));

  const own = part.get('user')?.id === user.id;
  const from = nameOr(request.original, 'status', 'pending', REVIEWER);
  const to = nameOr(part, 'status', 'pending', REVIEWER);
  const review = await p.fetchReview(part.get('review'));
  if (!review) throw invalid('ReviewUser has no review.');

  if (own && (from === to || canTransition(REVIEWER, from, to))) {
    if (keys.includes('rating') && to !== 'approved') throw forbidden('A rating is given when approving.');
    return;
  }
  // Submitting rework puts every reviewer and owner back to pending, whatever their status.
  const role = part.get('role') ?? 'observer';
  const isReset = to === 'pending' && keys.every((k) => k === 'status') && (role === 'reviewer' || role === 'owner');
  if (isReset && (await isManager(user.id, review))) return;
  if (!own) throw forbidden('A participant\'s status is changed by that participant.');
  throw forbidden(`A participant cannot go from ${from} to ${to}.`);
}

// --- ReviewAgent ----------------------------------------------------------------------------

function checkNewAgentState(part) {
  if (nameOr(part, 'status', 'pending', AGENT) !== 'pending') throw forbidden('A new agent starts as pending.');
  if (part.get('rating') !== undefined && part.get('rating') !== null) throw forbidden('A new agent has no rating yet.');
}

async function checkAgentUpdate(request) {
  const part = request.object;
  const keys = changedKeys(request);
  if (keys.length === 0) return;
  if (keys.some((k) => !['status', 'rating'].includes(k))) throw forbidden('Only an agent\'s status and rating change.');
  checkRating(part.get('rating'));
  const from = nameOr(request.original, 'status', 'pending', AGENT);
  const to = nameOr(part, 'status', 'pending', AGENT);
  // Any participant runs agents (the role rules already made the caller one).
  if (from === to || canTransition(AGENT, from, to)) return;
  // A restart clears a running agent too; rework resets every agent.
  if (to === 'pending' && from === 'running') return;
  if (to === 'pending') {
    const review = await p.fetchReview(part.get('review'));
    if (review && (await isManager(request.user.id, review))) return;
  }
  throw forbidden(`An agent cannot go from ${from} to ${to}.`);
}

module.exports = {
  REVIEW,
  REVIEWER,
  AGENT,
  canTransition,
  checkNewReview,
  checkReviewUpdate,
  checkNewParticipantState,
  checkParticipantUpdate,
  checkNewAgentState,
  checkAgentUpdate,
};
