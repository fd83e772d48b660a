'use strict';
// Our cloud code: the two functions the app calls and the access rules of every class.

const { registerSignUp } = require('./signup');
const { registerSendAiPrompt } = require('./ai-prompt');
const { registerReviewRules } = require('./access/reviews');
const { registerNotificationRules } = require('./access/notifications');
const { registerUserRepositoryRules } = require('./access/user-repositories');
const { registerUserRules } = require('./access/users');
const { registerRecordRules } = require('./access/records');

function registerCloudCode(settings) {
  registerSignUp();
  registerSendAiPrompt(settings);
  registerReviewRules(settings);
  registerNotificationRules();
  registerUserRepositoryRules();
  registerUserRules(settings);
  registerRecordRules();
}

module.exports = { registerCloudCode };
