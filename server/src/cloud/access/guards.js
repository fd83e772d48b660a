'use strict';
// Checks shared by the per-class rules. Master-key requests (our own seed and cloud code) skip them.

const { forbidden } = require('../errors');

function requireUser(request) {
  if (!request.user) throw forbidden('Sign in first.');
  return request.user;
}

const isNew = (request) => !request.original;

function idOf(value) {
  return value && typeof value === 'object' && 'id' in value ? value.id : value;
}

/** Fields that identify what an object belongs to never change after creation. */
function keepFields(request, fields) {
  if (isNew(request)) return;
  for (const field of fields) {
    if (request.object.dirty(field) && idOf(request.object.get(field)) !== idOf(request.original.get(field))) {
      throw forbidden(`${request.object.className}.${field} cannot be changed.`);
    }
  }
}

/** Clients never choose access rights: on an update the stored ACL stays. */
function keepAcl(request) {
  if (!isNew(request) && request.object.dirty('ACL')) request.object.setACL(request.original.getACL());
}

function isSameUser(pointer, user) {
  return Boolean(pointer && user && pointer.id === user.id);
}

module.exports = { requireUser, isNew, keepFields, keepAcl, isSameUser };
