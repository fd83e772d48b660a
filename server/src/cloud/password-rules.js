'use strict';
// The same rules, in the same order and words, as the app's sign-up screen.

const RULES = [
  [(p) => p.length >= 8, 'Password must be at least 8 characters'],
  [(p) => /[A-Z]/.test(p), 'Password must contain at least one uppercase letter'],
  [(p) => /[a-z]/.test(p), 'Password must contain at least one lowercase letter'],
  [(p) => /[0-9]/.test(p), 'Password must contain at least one digit'],
];

const SUMMARY = 'Password must be at least 8 characters and contain an uppercase letter, a lowercase letter, and a digit.';

/** The first broken rule's message, or null. */
function passwordProblem(password) {
  for (const [passes, message] of RULES) if (!passes(password)) return message;
  return null;
}

module.exports = { passwordProblem, SUMMARY };
