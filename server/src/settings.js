'use strict';
// Server settings: environment variables, then a `.env` file, then local defaults.
// Keys that are not given are generated once and kept in the data folder, never in git.

const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');

const SERVER_ROOT = path.resolve(__dirname, '..');

function parseDotEnv(text) {
  const values = {};
  for (const rawLine of text.split(/\r?\n/)) {
    const line = rawLine.trim();
    if (!line || line.startsWith('#')) continue;
    const eq = line.indexOf('=');
    if (eq <= 0) continue;
    const key = line.slice(0, eq).replace(/^export\s+/, '').trim();
    let value = line.slice(eq + 1).trim();
    if ((value.startsWith('"') && value.endsWith('"')) || (value.startsWith("'") && value.endsWith("'"))) {
      value = value.slice(1, -1);
    }
    values[key] = value;
  }
  return values;
}

function readDotEnv(file) {
  try {
    return parseDotEnv(fs.readFileSync(file, 'utf8'));
  } catch (err) {
    if (err.code === 'ENOENT') return {};
    throw err;
  }
}

// 40 letters and digits, the form the app expects for its app id and client key.
function randomKey(length = 40) {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';
  const bytes = crypto.randomBytes(length * 2);
  let out = '';
  for (const b of bytes) {
    // 62 * 4 = 248: reject the top of the range so every character is equally likely
    if (b < 248) out += alphabet[b % 62];
    if (out.length === length) return out;
  }
  return out + randomKey(length - out.length);
}

function loadOrCreateKeys(dataDir) {
  const file = path.join(dataDir, 'keys.json');
  let keys = {};
  try {
    keys = JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (err) {
    if (err.code !== 'ENOENT') throw new Error(`Cannot read ${file}: ${err.message}`);
  }
  let changed = false;
  for (const name of ['appId', 'clientKey', 'masterKey', 'postgresPassword']) {
    if (typeof keys[name] !== 'string' || keys[name].length === 0) {
      keys[name] = randomKey();
      changed = true;
    }
  }
  if (changed) {
    fs.mkdirSync(dataDir, { recursive: true });
    fs.writeFileSync(file, JSON.stringify(keys, null, 2) + '\n', { mode: 0o600 });
  }
  return keys;
}

function integer(value, fallback, name) {
  if (value === undefined || value === '') return fallback;
  const n = Number(value);
  if (!Number.isInteger(n) || n < 0) throw new Error(`Setting ${name} must be a non-negative integer, got "${value}"`);
  return n;
}

function trimSlash(url) {
  return url.replace(/\/+$/, '');
}

/**
 * Reads the settings. `overrides` (used by tests) wins over the environment, which wins over `.env`.
 */
function loadSettings(overrides = {}, env = process.env) {
  const envFile = overrides.KORVALEN_ENV_FILE || env.KORVALEN_ENV_FILE || path.join(SERVER_ROOT, '.env');
  const source = { ...readDotEnv(envFile), ...env, ...overrides };
  const get = (name, fallback) => (source[name] !== undefined && source[name] !== '' ? source[name] : fallback);

  const dataDir = path.resolve(get('KORVALEN_DATA_DIR', path.join(SERVER_ROOT, 'data')));
  const host = get('KORVALEN_HOST', '127.0.0.1');
  const port = integer(get('KORVALEN_PORT'), 1337, 'KORVALEN_PORT');
  const mountPath = '/parse';
  const localUrl = `http://${host.includes(':') ? `[${host}]` : host}:${port}${mountPath}`;
  const publicServerUrl = trimSlash(get('KORVALEN_PUBLIC_URL', localUrl));
  const publicUrl = new URL(publicServerUrl);
  const liveQueryUrl = get('KORVALEN_LIVE_QUERY_URL',
    `${publicUrl.protocol === 'https:' ? 'wss' : 'ws'}://${publicUrl.host}/`);

  const generated = loadOrCreateKeys(dataDir);
  return {
    serverRoot: SERVER_ROOT,
    dataDir,
    host,
    port,
    mountPath,
    // Cloud code talks to this process over loopback, whatever the public address is.
    localServerUrl: `http://127.0.0.1:${port}${mountPath}`,
    publicServerUrl,
    liveQueryUrl,
    appName: get('KORVALEN_APP_NAME', 'Korvalen'),
    appId: get('KORVALEN_APP_ID', generated.appId),
    clientKey: get('KORVALEN_CLIENT_KEY', generated.clientKey),
    masterKey: get('KORVALEN_MASTER_KEY', generated.masterKey),
    masterKeyIps: get('KORVALEN_MASTER_KEY_IPS', '127.0.0.1,::1').split(',').map((s) => s.trim()).filter(Boolean),
    databaseUri: get('DATABASE_URI', ''),
    embeddedPostgres: {
      port: integer(get('KORVALEN_PG_PORT'), 54329, 'KORVALEN_PG_PORT'),
      password: generated.postgresPassword,
      databaseDir: path.join(dataDir, 'postgres'),
    },
    redisUrl: get('REDIS_URL', ''),
    mail: {
      from: get('KORVALEN_MAIL_FROM', 'Korvalen <no-reply@korvalen.local>'),
      smtpUrl: get('KORVALEN_SMTP_URL', ''),
      outboxDir: path.join(dataDir, 'mail'),
    },
    filesDir: path.join(dataDir, 'files'),
    vendors: {
      anthropic: {
        apiKey: get('ANTHROPIC_API_KEY', ''),
        baseUrl: trimSlash(get('ANTHROPIC_BASE_URL', 'https://api.anthropic.com')),
        maxTokens: integer(get('ANTHROPIC_MAX_TOKENS'), 8192, 'ANTHROPIC_MAX_TOKENS'),
      },
      xai: {
        apiKey: get('XAI_API_KEY', ''),
        baseUrl: trimSlash(get('XAI_BASE_URL', 'https://api.x.ai/v1')),
      },
    },
    // Below the app's own 120 s, so the app hears our 504 rather than its own time-out.
    aiTimeoutMs: integer(get('KORVALEN_AI_TIMEOUT_MS'), 110000, 'KORVALEN_AI_TIMEOUT_MS'),
    aiMaxPromptChars: integer(get('KORVALEN_AI_MAX_PROMPT_CHARS'), 2000000, 'KORVALEN_AI_MAX_PROMPT_CHARS'),
    tutorialBotEmail: get('KORVALEN_TUTORIAL_BOT_EMAIL', 'tutorial-bot@korvalen.app').trim().toLowerCase(),
    // Requests per minute and client address; 0 switches a limit off.
    rateLimits: {
      signUp: integer(get('KORVALEN_RATE_LIMIT_SIGNUP'), 10, 'KORVALEN_RATE_LIMIT_SIGNUP'),
      login: integer(get('KORVALEN_RATE_LIMIT_LOGIN'), 30, 'KORVALEN_RATE_LIMIT_LOGIN'),
      passwordReset: integer(get('KORVALEN_RATE_LIMIT_PASSWORD_RESET'), 5, 'KORVALEN_RATE_LIMIT_PASSWORD_RESET'),
      sendAiPrompt: integer(get('KORVALEN_RATE_LIMIT_AI'), 60, 'KORVALEN_RATE_LIMIT_AI'),
    },
    // Behind a reverse proxy: the proxies to believe about the client's address (express's
    // "trust proxy" forms, e.g. "loopback"), so rate limits see the real client.
    trustProxy: get('KORVALEN_TRUST_PROXY', ''),
    logLevel: get('KORVALEN_LOG_LEVEL', 'info'),
  };
}

/** What the desktop app is built with; never the master key. */
function clientConfig(settings) {
  return {
    serverUrl: `${settings.publicServerUrl}/`,
    appId: settings.appId,
    clientKey: settings.clientKey,
    liveQueryUrl: settings.liveQueryUrl,
  };
}

module.exports = { loadSettings, clientConfig, parseDotEnv, randomKey };
