'use strict';
// Express pieces around Parse Server.

const express = require('express');
const Parse = require('parse/node');
const { logger } = require('./log');

function negativeLimit(value) {
  if (value === undefined || value === null || value === '') return false;
  const n = Number(value);
  return !Number.isFinite(n) || n < 0 || !Number.isInteger(n);
}

function limitIn(path) {
  const query = String(path ?? '').split('?')[1];
  return query === undefined ? undefined : new URLSearchParams(query).get('limit') ?? undefined;
}

// A query arrives as a GET, as a POST with "_method": "GET", or inside a batch.
function hasNegativeLimit(req) {
  if (negativeLimit(req.query?.limit)) return true;
  const body = req.body;
  if (!body || typeof body !== 'object') return false;
  if (body._method === 'GET' && negativeLimit(body.limit)) return true;
  if (req.path === '/batch' && Array.isArray(body.requests)) {
    return body.requests.some((r) => r?.method === 'GET' && (negativeLimit(r.body?.limit) || negativeLimit(limitIn(r.path))));
  }
  return false;
}

const jsonBody = express.json({ type: ['application/json', 'text/plain'], limit: '20mb' });

// PostgreSQL fails a negative LIMIT with an internal error; answer it as the bad query it is.
function rejectNegativeLimit(req, res, next) {
  const check = () => {
    if (hasNegativeLimit(req)) {
      res.status(400).json({ code: Parse.Error.INVALID_QUERY, error: 'limit must be a non-negative integer' });
      return;
    }
    next();
  };
  // Parse Server reuses a body parsed here; uploads are left to it untouched.
  if (req.method === 'POST' && !req.path.startsWith('/files/')) jsonBody(req, res, (err) => (err ? next(err) : check()));
  else check();
}

function statusOf(err) {
  if (Number.isInteger(err.httpStatus)) return err.httpStatus;
  if (err.code === Parse.Error.INTERNAL_SERVER_ERROR) return 500;
  if (err.code === Parse.Error.OBJECT_NOT_FOUND) return 404;
  return 400;
}

// Parse Server hands its errors here (enableExpressErrorHandler); answered as Parse would,
// except that a cloud function may name its own HTTP status.
// eslint-disable-next-line no-unused-vars
function parseErrorHandler(err, req, res, next) {
  if (res.headersSent) return;
  if (typeof err?.code === 'number' && typeof err.message === 'string') {
    const status = statusOf(err);
    if (status >= 500) logger.error(`${req.method} ${req.path}: ${err.message}`);
    res.status(status).json({ code: err.code, error: err.message });
    return;
  }
  logger.error(`${req.method} ${req.path}: unexpected ${err?.stack ?? err}`);
  res.status(500).json({ code: Parse.Error.INTERNAL_SERVER_ERROR, error: 'Internal server error.' });
}

module.exports = { rejectNegativeLimit, parseErrorHandler, negativeLimit };
