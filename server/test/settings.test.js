'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { loadSettings, clientConfig, parseDotEnv, randomKey } = require('../src/settings');

const tempDir = () => fs.mkdtempSync(path.join(os.tmpdir(), 'korvalen-settings-'));

test('.env lines: comments, quotes, export, blanks', () => {
  assert.deepEqual(parseDotEnv('# c\nA=1\n\nexport B = two \nC="x=y"\nD=\'q\'\nnot a line\r\nE=\n'),
    { A: '1', B: 'two', C: 'x=y', D: 'q', E: '' });
});

test('keys are generated once, 40 letters and digits, and kept in the data folder', () => {
  const dir = tempDir();
  const first = loadSettings({ KORVALEN_DATA_DIR: dir, KORVALEN_ENV_FILE: path.join(dir, 'none') }, {});
  const again = loadSettings({ KORVALEN_DATA_DIR: dir, KORVALEN_ENV_FILE: path.join(dir, 'none') }, {});
  for (const key of ['appId', 'clientKey', 'masterKey']) {
    assert.match(first[key], /^[A-Za-z0-9]{40}$/);
    assert.equal(again[key], first[key]);
  }
  assert.notEqual(first.appId, first.masterKey);
  assert.equal(fs.statSync(path.join(dir, 'keys.json')).mode & 0o077, 0, 'keys file is private');
  assert.match(randomKey(7), /^[A-Za-z0-9]{7}$/);
});

test('the environment wins over .env; the client configuration never holds the master key', () => {
  const dir = tempDir();
  const envFile = path.join(dir, '.env');
  fs.writeFileSync(envFile, 'KORVALEN_PORT=4000\nKORVALEN_APP_ID=fromfile\nKORVALEN_PUBLIC_URL=https://api.example.com/parse/\n');
  const settings = loadSettings({ KORVALEN_DATA_DIR: dir }, { KORVALEN_ENV_FILE: envFile, KORVALEN_APP_ID: 'fromenv' });
  assert.equal(settings.port, 4000);
  assert.equal(settings.appId, 'fromenv');
  const config = clientConfig(settings);
  assert.deepEqual(Object.keys(config).sort(), ['appId', 'clientKey', 'liveQueryUrl', 'serverUrl']);
  assert.equal(config.serverUrl, 'https://api.example.com/parse/');
  assert.equal(config.liveQueryUrl, 'wss://api.example.com/');
  assert.ok(!JSON.stringify(config).includes(settings.masterKey));
});

test('a malformed number is refused with its name', () => {
  const dir = tempDir();
  assert.throws(() => loadSettings({ KORVALEN_DATA_DIR: dir, KORVALEN_PORT: 'http' }, {}), /KORVALEN_PORT/);
});
