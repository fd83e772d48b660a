'use strict';
// An in-process stand-in for the model vendors' HTTP APIs. Each test sets `reply`.

const http = require('node:http');

async function startFakeVendor() {
  const vendor = {
    requests: [],
    reply: (_req, res) => res.writeHead(500).end('no reply set'),
  };
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const body = Buffer.concat(chunks).toString('utf8');
      const seen = { method: req.method, path: req.url, headers: req.headers, body: body ? JSON.parse(body) : null };
      vendor.requests.push(seen);
      vendor.reply(seen, res);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  vendor.url = `http://127.0.0.1:${server.address().port}`;
  vendor.stop = () => new Promise((resolve) => {
    server.closeAllConnections();
    server.close(() => resolve());
  });
  return vendor;
}

const json = (status, value) => (_req, res) => res.writeHead(status, { 'Content-Type': 'application/json' }).end(JSON.stringify(value));

module.exports = { startFakeVendor, json };
