'use strict';
// A LiveQuery client speaking the wire protocol, for the tests.

const WebSocket = require('ws');

async function connectLiveQuery(server, sessionToken) {
  const ws = new WebSocket(server.liveQueryUrl);
  const messages = [];
  const waiters = new Set();
  ws.on('message', (data) => {
    const message = JSON.parse(data.toString());
    messages.push(message);
    for (const waiter of [...waiters]) waiter();
  });
  await new Promise((resolve, reject) => {
    ws.once('open', resolve);
    ws.once('error', reject);
  });

  /** Resolves with the first message (seen or future) that matches; fails after timeoutMs. */
  const waitFor = (predicate, what = 'message', timeoutMs = 5000) => new Promise((resolve, reject) => {
    const check = () => {
      const found = messages.find(predicate);
      if (!found) return;
      clearTimeout(timer);
      waiters.delete(check);
      resolve(found);
    };
    const timer = setTimeout(() => {
      waiters.delete(check);
      reject(new Error(`LiveQuery: no ${what} within ${timeoutMs} ms; got ${JSON.stringify(messages.map((m) => m.op))}`));
    }, timeoutMs);
    waiters.add(check);
    check();
  });

  ws.send(JSON.stringify({ op: 'connect', applicationId: server.appId, clientKey: server.clientKey, sessionToken }));
  await waitFor((m) => m.op === 'connected' || m.op === 'error', 'connected');
  const refused = messages.find((m) => m.op === 'error');
  if (refused) throw new Error(`LiveQuery refused the connection: ${refused.error}`);

  let nextRequestId = 1;
  return {
    messages,
    waitFor,
    /** Subscribes; answers the request id once the server confirmed it. */
    async subscribe(className, where) {
      const requestId = nextRequestId++;
      ws.send(JSON.stringify({ op: 'subscribe', requestId, query: { className, where }, sessionToken }));
      const answer = await waitFor((m) => m.requestId === requestId && (m.op === 'subscribed' || m.op === 'error'), `subscribed ${requestId}`);
      if (answer.op === 'error') throw new Error(`subscribe refused: ${answer.error}`);
      return requestId;
    },
    eventsFor(requestId) {
      return messages.filter((m) => m.requestId === requestId && ['create', 'update', 'enter', 'leave', 'delete'].includes(m.op));
    },
    close() {
      ws.terminate();
    },
  };
}

module.exports = { connectLiveQuery };
