'use strict';
// Our own log lines. Never pass a token, key, password or request body here: ids and sizes only.

const levels = { error: 0, warn: 1, info: 2, debug: 3 };
let threshold = levels.info;

function setLogLevel(name) {
  threshold = levels[name] ?? levels.info;
}

function write(level, message) {
  if (levels[level] > threshold) return;
  const line = `${new Date().toISOString()} ${level.toUpperCase()} ${message}`;
  (level === 'error' || level === 'warn' ? process.stderr : process.stdout).write(`${line}\n`);
}

const logger = {
  error: (m) => write('error', m),
  warn: (m) => write('warn', m),
  info: (m) => write('info', m),
  debug: (m) => write('debug', m),
};

module.exports = { logger, setLogLevel };
