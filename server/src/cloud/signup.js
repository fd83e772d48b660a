'use strict';
// signUp(email, password, displayName): makes the account without signing it in. The address is
// both user name and e-mail, trimmed and lower-cased, because sign-in matches the user name exactly.

const { invalid } = require('./errors');
const { passwordProblem } = require('./password-rules');
const { logger } = require('../log');

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const TAKEN = 'An account with this email address already exists.';

function normaliseEmail(value) {
  return typeof value === 'string' ? value.trim().toLowerCase() : '';
}

function registerSignUp() {
  Parse.Cloud.define('signUp', async (request) => {
    const { password, displayName } = request.params;
    const email = normaliseEmail(request.params.email);
    if (!email || email.length > 254 || !EMAIL.test(email)) throw invalid('Please enter a valid email address.');
    if (typeof password !== 'string' || password.length === 0) throw invalid('Please enter a password.');
    const problem = passwordProblem(password);
    if (problem) throw invalid(problem);
    if (displayName !== undefined && displayName !== null && typeof displayName !== 'string') {
      throw invalid('The display name must be text.');
    }
    const name = (displayName ?? '').trim();
    if (name.length > 100) throw invalid('The display name must be at most 100 characters.');

    const existing = await new Parse.Query(Parse.User).equalTo('username', email).first({ useMasterKey: true });
    if (existing) throw invalid(TAKEN);

    const user = new Parse.User();
    user.set('username', email);
    user.set('email', email);
    user.set('password', password);
    if (name) user.set('displayName', name);
    // Readable by signed-in users, who then see only the people they share work with (afterFind).
    const acl = new Parse.ACL();
    acl.setPublicReadAccess(true);
    user.setACL(acl);
    try {
      await user.save(null, { useMasterKey: true });
    } catch (err) {
      // A sign-up racing this one for the same address loses on the unique index.
      if (err.code === Parse.Error.USERNAME_TAKEN || err.code === Parse.Error.EMAIL_TAKEN) throw invalid(TAKEN);
      throw err;
    }
    logger.info(`signUp: created user ${user.id}`);
    return { created: true };
  });
}

module.exports = { registerSignUp, normaliseEmail };
