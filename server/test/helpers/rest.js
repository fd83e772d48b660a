'use strict';
// A small REST client for the tests. `from` picks the loopback source address, so a test can
// look like a remote client (the server treats 127.0.0.1 as its own machine).

const http = require('node:http');

// Kept-alive connections, one pool per source address, as a real client would use them.
const agents = new Map();
function agentFor(from = '') {
  if (!agents.has(from)) agents.set(from, new http.Agent({ keepAlive: true, ...(from ? { localAddress: from } : {}) }));
  return agents.get(from);
}

function request(url, { method = 'GET', headers = {}, body, from } = {}) {
  return new Promise((resolve, reject) => {
    const payload = body === undefined ? undefined : typeof body === 'string' || Buffer.isBuffer(body) ? body : JSON.stringify(body);
    const req = http.request(url, {
      method,
      headers: { ...(payload !== undefined && !headers['Content-Type'] ? { 'Content-Type': 'application/json' } : {}), ...headers },
      agent: agentFor(from),
    }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const text = Buffer.concat(chunks).toString('utf8');
        let json;
        try {
          json = JSON.parse(text);
        } catch {
          json = undefined;
        }
        resolve({ status: res.statusCode, headers: res.headers, text, json });
      });
    });
    req.on('error', reject);
    if (payload !== undefined) req.write(payload);
    req.end();
  });
}

/** Client bound to one test server; `as` is a session token, or 'master'. */
function client(server) {
  const call = (method, path, { body, as, from, headers = {} } = {}) => {
    const auth = { 'X-Parse-Application-Id': server.appId };
    if (as === 'master') auth['X-Parse-Master-Key'] = server.masterKey;
    else auth['X-Parse-Client-Key'] = server.clientKey;
    if (as && as !== 'master') auth['X-Parse-Session-Token'] = as;
    return request(`${server.url}${path}`, { method, body, from, headers: { ...auth, ...headers } });
  };
  return {
    get: (path, opts) => call('GET', path, opts),
    post: (path, body, opts = {}) => call('POST', path, { ...opts, body }),
    put: (path, body, opts = {}) => call('PUT', path, { ...opts, body }),
    del: (path, opts) => call('DELETE', path, opts),
    raw: call,
  };
}

const pointer = (className, objectId) => ({ __type: 'Pointer', className, objectId });
const where = (constraints) => `where=${encodeURIComponent(JSON.stringify(constraints))}`;

module.exports = { request, client, pointer, where };
