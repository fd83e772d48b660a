'use strict';
// A notification is readable, changeable and deletable by its target only, and is sent by a
// participant of a review to another participant of the same review.

const { forbidden, invalid } = require('../errors');
const p = require('../participants');
const { requireUser, isNew, keepFields, keepAcl, isSameUser } = require('./guards');

function registerNotificationRules() {
  Parse.Cloud.beforeSave('Notification', async (request) => {
    if (request.master) return;
    const user = requireUser(request);
    const notification = request.object;
    if (!isNew(request)) {
      keepFields(request, ['targetUser', 'creator', 'review', 'message', 'type']);
      keepAcl(request);
      return;
    }
    const creator = notification.get('creator');
    if (creator && !isSameUser(creator, user)) throw forbidden('A notification is sent by its signed-in creator.');
    if (!creator) notification.set('creator', user);
    const target = notification.get('targetUser');
    if (!target) throw invalid('Notification needs a targetUser.');
    const review = await p.fetchReview(notification.get('review'));
    if (!review) throw invalid('Notification needs an existing review.');
    const [senderIn, targetIn] = await Promise.all([p.isParticipant(user.id, review), p.isParticipant(target.id, review)]);
    if (!senderIn || !targetIn) throw forbidden('Notifications go between participants of the same review.');
    const acl = new Parse.ACL();
    acl.setReadAccess(target.id, true);
    acl.setWriteAccess(target.id, true);
    notification.setACL(acl);
  });
}

module.exports = { registerNotificationRules };
