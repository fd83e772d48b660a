'use strict';
// A registration belongs to its user. Users who registered the same repository see that the
// other registered it (the app offers them as reviewers), but none of its private fields.

const { forbidden } = require('../errors');
const p = require('../participants');
const { requireUser, isNew, keepFields, keepAcl, isSameUser } = require('./guards');

const PRIVATE_FIELDS = ['displayName', 'accountName', 'localPathWindows', 'lastOpenedAt'];

function registerUserRepositoryRules() {
  Parse.Cloud.beforeSave('UserRepository', async (request) => {
    if (request.master) return;
    const user = requireUser(request);
    if (!isNew(request)) {
      keepFields(request, ['user', 'repository']);
      keepAcl(request);
      return;
    }
    if (!isSameUser(request.object.get('user'), user)) throw forbidden('A repository is registered by its own user.');
    const acl = new Parse.ACL();
    acl.setPublicReadAccess(true); // narrowed per caller in afterFind
    acl.setWriteAccess(user.id, true);
    request.object.setACL(acl);
  });

  Parse.Cloud.afterFind('UserRepository', async (request) => {
    if (request.master) return request.objects;
    const me = request.user;
    if (!me) return [];
    const others = request.objects.filter((o) => !isSameUser(o.get('user'), me));
    if (others.length === 0) return request.objects;

    const repositoryIds = [...new Set(others.map((o) => o.get('repository')?.id).filter(Boolean))];
    const mine = await new Parse.Query('UserRepository')
      .equalTo('user', me)
      .containedIn('repository', repositoryIds.map((id) => ({ __type: 'Pointer', className: 'Repository', objectId: id })))
      .select('repository')
      .limit(repositoryIds.length * 10 + 10)
      .find(p.master);
    const shared = new Set(mine.map((o) => o.get('repository')?.id));

    return request.objects.filter((o) => {
      if (isSameUser(o.get('user'), me)) return true;
      if (!shared.has(o.get('repository')?.id)) return false;
      for (const field of PRIVATE_FIELDS) o.unset(field);
      return true;
    });
  });
}

module.exports = { registerUserRepositoryRules };
