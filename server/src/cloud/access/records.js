'use strict';
// Repositories are shared and read-only once made; token usage belongs to its user.

const { forbidden } = require('../errors');
const { requireUser, isSameUser } = require('./guards');

function registerRecordRules() {
  Parse.Cloud.beforeSave('Repository', async (request) => {
    if (request.master) return;
    requireUser(request);
    const acl = new Parse.ACL();
    acl.setPublicReadAccess(true);
    request.object.setACL(acl);
  });

  Parse.Cloud.beforeSave('TokenUsage', async (request) => {
    if (request.master) return;
    const user = requireUser(request);
    if (!isSameUser(request.object.get('user'), user)) throw forbidden('Token usage is recorded by its own user.');
    const acl = new Parse.ACL();
    acl.setReadAccess(user.id, true);
    request.object.setACL(acl);
  });
}

module.exports = { registerRecordRules };
