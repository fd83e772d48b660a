'use strict';
// Prints what the desktop app is built with: server URL, app id, client key, live-query URL.

const { loadSettings, clientConfig } = require('./settings');

process.stdout.write(`${JSON.stringify(clientConfig(loadSettings()), null, 2)}\n`);
