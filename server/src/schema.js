'use strict';
// Every class the app reads or writes, declared up front. Clients cannot create classes or
// fields; class-level permissions below are the first gate, the cloud triggers the second.

const signedIn = { requiresAuthentication: true };
const masterOnly = {};

const ptr = (targetClass) => ({ type: 'Pointer', targetClass });
const string = { type: 'String' };
const number = { type: 'Number' };
const boolean = { type: 'Boolean' };
const date = { type: 'Date' };
const file = { type: 'File' };

// Shared shape of the classes that belong to one review: participants read and write them,
// object ACLs (set by the triggers) narrow that to the review's participants.
const reviewPartPermissions = {
  get: signedIn,
  find: signedIn,
  count: signedIn,
  create: signedIn,
  update: signedIn,
  delete: signedIn,
  addField: masterOnly,
};

const definitions = [
  {
    className: '_User',
    fields: {
      displayName: string,
      avatarFile: file,
    },
    classLevelPermissions: {
      get: signedIn,
      find: signedIn,
      count: masterOnly,
      // Accounts are made by the signUp function only, which applies our rules.
      create: masterOnly,
      update: signedIn,
      delete: signedIn,
      addField: masterOnly,
      protectedFields: { '*': ['email'] },
    },
  },
  {
    className: '_Role',
    classLevelPermissions: {
      get: masterOnly,
      find: masterOnly,
      count: masterOnly,
      create: masterOnly,
      update: masterOnly,
      delete: masterOnly,
      addField: masterOnly,
    },
  },
  {
    className: 'Repository',
    fields: { url: string },
    indexes: { Repository_url: { url: 1 } },
    classLevelPermissions: {
      get: signedIn,
      find: signedIn,
      count: masterOnly,
      create: signedIn,
      update: masterOnly,
      delete: masterOnly,
      addField: masterOnly,
    },
  },
  {
    className: 'UserRepository',
    fields: {
      user: ptr('_User'),
      repository: ptr('Repository'),
      displayName: string,
      accountName: string,
      localPathWindows: string,
      lastOpenedAt: date,
    },
    indexes: {
      UserRepository_user_lastOpenedAt: { user: 1, lastOpenedAt: -1 },
      UserRepository_repository: { repository: 1 },
    },
    classLevelPermissions: {
      get: signedIn,
      find: signedIn,
      count: masterOnly,
      create: signedIn,
      update: signedIn,
      delete: signedIn,
      addField: masterOnly,
    },
  },
  {
    className: 'Review',
    fields: {
      user: ptr('_User'),
      repo: ptr('Repository'),
      title: string,
      state: string,
      pullNumber: number,
      rating: number,
      stagedTreeHash: string,
      tutorial: boolean,
      tutorialStep: number,
      reworkCommitSha: string,
    },
    indexes: {
      Review_repo_stagedTreeHash: { repo: 1, stagedTreeHash: 1 },
      Review_user_tutorial: { user: 1, tutorial: 1 },
    },
    classLevelPermissions: reviewPartPermissions,
  },
  {
    className: 'ReviewUser',
    fields: {
      user: ptr('_User'),
      review: ptr('Review'),
      repo: ptr('Repository'),
      role: string,
      status: string,
      rating: number,
    },
    indexes: {
      ReviewUser_user_repo: { user: 1, repo: 1 },
      ReviewUser_review: { review: 1 },
    },
    classLevelPermissions: reviewPartPermissions,
  },
  {
    className: 'ReviewAgent',
    fields: {
      agent: ptr('Agent'),
      review: ptr('Review'),
      status: string,
      rating: number,
    },
    indexes: { ReviewAgent_review: { review: 1 } },
    classLevelPermissions: reviewPartPermissions,
  },
  {
    className: 'ReviewCommit',
    fields: {
      hash: string,
      review: ptr('Review'),
    },
    indexes: { ReviewCommit_review: { review: 1 } },
    classLevelPermissions: reviewPartPermissions,
  },
  {
    className: 'ReviewAnnotation',
    fields: {
      review: ptr('Review'),
      user: ptr('_User'),
      agent: ptr('Agent'),
      body: string,
      type: string,
      filePath: string,
      lineNumber: number,
      hash: string,
    },
    indexes: { ReviewAnnotation_review: { review: 1 } },
    classLevelPermissions: reviewPartPermissions,
  },
  {
    className: 'Agent',
    fields: {
      name: string,
      model: string,
      vendor: string,
      enabled: boolean,
      avatarFile: file,
    },
    classLevelPermissions: {
      get: signedIn,
      find: signedIn,
      count: masterOnly,
      create: masterOnly,
      update: masterOnly,
      delete: masterOnly,
      addField: masterOnly,
    },
  },
  {
    className: 'TokenUsage',
    fields: {
      user: ptr('_User'),
      agent: ptr('Agent'),
      reviewAgent: ptr('ReviewAgent'),
      inputTokens: number,
      outputTokens: number,
      model: string,
      vendor: string,
    },
    indexes: { TokenUsage_user_createdAt: { user: 1, createdAt: -1 } },
    classLevelPermissions: {
      get: signedIn,
      find: signedIn,
      count: masterOnly,
      create: signedIn,
      update: masterOnly,
      delete: masterOnly,
      addField: masterOnly,
    },
  },
  {
    className: 'Notification',
    fields: {
      targetUser: ptr('_User'),
      creator: ptr('_User'),
      review: ptr('Review'),
      message: string,
      type: string,
      isRead: boolean,
    },
    indexes: { Notification_targetUser_createdAt: { targetUser: 1, createdAt: -1 } },
    classLevelPermissions: {
      get: signedIn,
      find: signedIn,
      count: signedIn,
      create: signedIn,
      update: signedIn,
      delete: signedIn,
      addField: masterOnly,
    },
  },
];

const liveQueryClasses = ['Notification', 'Review', 'ReviewUser', 'ReviewAgent', 'ReviewCommit', 'ReviewAnnotation'];

module.exports = { definitions, liveQueryClasses };
