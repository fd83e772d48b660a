'use strict';
// A Parse error that also names the HTTP status to answer with; the server's error handler
// reads `httpStatus` (Parse itself would answer 400 to every cloud error).

function httpError(httpStatus, message, code = Parse.Error.SCRIPT_FAILED) {
  const error = new Parse.Error(code, message);
  error.httpStatus = httpStatus;
  return error;
}

const forbidden = (message) => new Parse.Error(Parse.Error.OPERATION_FORBIDDEN, message);
const invalid = (message) => new Parse.Error(Parse.Error.VALIDATION_ERROR, message);

module.exports = { httpError, forbidden, invalid };
