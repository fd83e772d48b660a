'use strict';
// Reviews and their parts are read and written by the review's participants only.

const { forbidden, invalid } = require('../errors');
const p = require('../participants');
const { requireUser, isNew, keepFields, keepAcl, isSameUser } = require('./guards');
const workflow = require('../workflow');

const PART_CLASSES = ['ReviewUser', 'ReviewAgent', 'ReviewCommit', 'ReviewAnnotation'];

function registerReviewRules({ tutorialBotEmail }) {
  Parse.Cloud.beforeSave('Review', async (request) => {
    if (request.master) return;
    const user = requireUser(request);
    const review = request.object;
    if (isNew(request)) {
      if (!isSameUser(review.get('user'), user)) throw forbidden('A review is created by its signed-in creator.');
      workflow.checkNewReview(review);
      // Until the participants' role exists (after the save) only the creator sees it.
      const acl = new Parse.ACL(user);
      review.setACL(acl);
      return;
    }
    keepFields(request, ['user', 'repo']);
    keepAcl(request);
    await workflow.checkReviewUpdate(request);
  });

  Parse.Cloud.afterSave('Review', async (request) => {
    if (request.original) return;
    const review = request.object;
    const creator = review.get('user');
    if (!creator) return; // made with the master key without a creator: nobody but the master sees it
    await p.createRole(review, creator);
    review.setACL(p.roleAcl(review.id));
    await review.save(null, p.master);
  });

  Parse.Cloud.beforeDelete('Review', async (request) => {
    if (request.master) return;
    const user = requireUser(request);
    if (!isSameUser(request.object.get('user'), user)) throw forbidden('Only the creator of a review can delete it.');
  });

  Parse.Cloud.afterDelete('Review', async (request) => {
    await p.deleteRole(request.object.id);
  });

  for (const className of PART_CLASSES) {
    Parse.Cloud.beforeSave(className, async (request) => {
      if (request.master) return;
      const user = requireUser(request);
      const part = request.object;
      if (!isNew(request)) {
        keepFields(request, ['review', 'user', 'agent', 'repo']);
        keepAcl(request);
        if (className === 'ReviewAnnotation' && part.get('user') && !isSameUser(part.get('user'), user)) {
          throw forbidden('Only the author of an annotation can change it.');
        }
        if (className === 'ReviewUser') await workflow.checkParticipantUpdate(request);
        if (className === 'ReviewAgent') await workflow.checkAgentUpdate(request);
        return;
      }
      const review = await p.fetchReview(part.get('review'));
      if (!review) throw invalid(`${className} needs an existing review.`);
      if (!(await p.isParticipant(user.id, review))) throw forbidden('Only participants of a review can add to it.');
      if (className === 'ReviewUser') {
        checkNewParticipant(part, review, user);
        workflow.checkNewParticipantState(part);
      }
      if (className === 'ReviewAgent') workflow.checkNewAgentState(part);
      if (className === 'ReviewAnnotation') await checkNewAnnotation(part, review, user, tutorialBotEmail);
      part.setACL(p.roleAcl(review.id));
    });

    Parse.Cloud.beforeDelete(className, async (request) => {
      if (request.master) return;
      const user = requireUser(request);
      const part = request.object;
      const review = await p.fetchReview(part.get('review'));
      const isCreator = review && isSameUser(review.get('user'), user);
      // The creator clears every part when deleting the whole review.
      if (isCreator) return;
      if (className === 'ReviewAnnotation' && isSameUser(part.get('user'), user)) return;
      throw forbidden(className === 'ReviewAnnotation'
        ? 'Only the author of an annotation can delete it.'
        : `Only the creator of a review can remove its ${className}.`);
    });
  }

  Parse.Cloud.afterSave('ReviewUser', async (request) => {
    if (request.original) return;
    const { review, user } = request.object.attributes;
    if (review && user) await p.addToRole(review.id, user);
  });

  Parse.Cloud.afterDelete('ReviewUser', async (request) => {
    const { review, user } = request.object.attributes;
    if (!review || !user) return;
    const reviewObject = await p.fetchReview(review);
    if (reviewObject && (await p.isParticipant(user.id, reviewObject))) return; // still in by another row
    await p.removeFromRole(review.id, user);
  });
}

function checkNewParticipant(part, review, user) {
  if (!isSameUser(review.get('user'), user)) throw forbidden('Only the creator of a review adds its participants.');
  if (!part.get('user')) throw invalid('ReviewUser needs a user.');
  const repo = part.get('repo');
  const reviewRepo = review.get('repo');
  if (repo && reviewRepo && repo.id !== reviewRepo.id) throw invalid('ReviewUser.repo must be the review\'s repository.');
  if (!repo && reviewRepo) part.set('repo', reviewRepo);
}

async function checkNewAnnotation(part, review, user, tutorialBotEmail) {
  const author = part.get('user');
  if (author && part.get('agent')) throw invalid('An annotation has one author: a user or an agent.');
  if (!author) {
    if (!part.get('agent')) throw invalid('An annotation needs an author.');
    return; // an agent's annotation, posted by a participant running the agent
  }
  if (isSameUser(author, user)) return;
  // The tutorial's bot answers through the tutorial user's own client.
  const isTutorialBotReply = review.get('tutorial') === true
    && isSameUser(review.get('user'), user)
    && (await isTutorialBot(author.id, tutorialBotEmail));
  if (!isTutorialBotReply) throw forbidden('An annotation is posted by its own author.');
}

async function isTutorialBot(userId, tutorialBotEmail) {
  const bot = await new Parse.Query(Parse.User).equalTo('username', tutorialBotEmail).first(p.master);
  return Boolean(bot && bot.id === userId);
}

module.exports = { registerReviewRules, isTutorialBot };
