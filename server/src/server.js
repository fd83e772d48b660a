'use strict';
// One loopback HTTP server carries the REST interface under /parse and LiveQuery at /.

// Parse Server writes log files into the working folder from the moment it is loaded unless told not to.
process.env.PARSE_SERVER_LOGS_FOLDER ??= 'null';

const http = require('node:http');
const express = require('express');
const { ParseServer } = require('parse-server');
const { openDatabase } = require('./database');
const { definitions, liveQueryClasses } = require('./schema');
const { registerCloudCode } = require('./cloud');
const { createMailAdapter } = require('./mail');
const { FolderFilesAdapter } = require('./files-adapter');
const { SUMMARY: PASSWORD_SUMMARY, passwordProblem } = require('./cloud/password-rules');
const { rejectNegativeLimit, parseErrorHandler } = require('./http-guards');
const { seed } = require('./seed');
const { logger, setLogLevel } = require('./log');

function rateLimits(settings) {
  const perMinute = (requestPath, requestCount, what) => ({
    requestPath,
    requestTimeWindow: 60 * 1000,
    requestCount,
    errorResponseMessage: `Too many ${what}. Please wait a minute and try again.`,
    ...(settings.redisUrl ? { redisUrl: settings.redisUrl } : {}),
  });
  const { signUp, login, passwordReset, sendAiPrompt } = settings.rateLimits;
  return [
    signUp && perMinute('/functions/signUp', signUp, 'sign-up attempts'),
    login && perMinute('/login', login, 'sign-in attempts'),
    passwordReset && perMinute('/requestPasswordReset', passwordReset, 'password reset requests'),
    sendAiPrompt && perMinute('/functions/sendAiPrompt', sendAiPrompt, 'AI requests'),
  ].filter(Boolean);
}

function parseOptions(settings, databaseURI) {
  return {
    appId: settings.appId,
    appName: settings.appName,
    clientKey: settings.clientKey,
    masterKey: settings.masterKey,
    masterKeyIps: settings.masterKeyIps,
    databaseURI,
    serverURL: settings.localServerUrl,
    publicServerURL: settings.publicServerUrl,
    mountPath: settings.mountPath,
    cloud: () => registerCloudCode(settings),
    schema: { definitions, strict: true, lockSchemas: true, deleteExtraFields: false, recreateModifiedFields: false },
    allowClientClassCreation: false,
    defaultLimit: 100,
    enforcePrivateUsers: true,
    // Today's defaults where Parse Server announces a change, so an upgrade changes nothing.
    readOnlyMasterKeyIps: ['127.0.0.1', '::1'],
    allowAggregationForReadOnlyMasterKey: false,
    pages: { encodePageParamHeaders: true },
    requestComplexity: {
      includeDepth: 10,
      includeCount: 100,
      subqueryDepth: 10,
      queryDepth: 10,
      graphQLDepth: 20,
      graphQLFields: 200,
      batchRequestLimit: 100,
    },
    // Users read their own e-mail address; everybody else's stays hidden.
    protectedFieldsOwnerExempt: true,
    protectedFieldsTriggerExempt: true,
    protectedFieldsSaveResponseExempt: false,
    installation: { duplicateDeviceTokenActionEnforceAuth: true },
    enableInsecureAuthAdapters: false,
    // Our own handler answers Parse errors, so a cloud function can choose its HTTP status.
    enableExpressErrorHandler: true,
    // Every account but the seeded tutorial bot, whose address nobody reads.
    verifyUserEmails: ({ object }) => object?.get?.('username') !== settings.tutorialBotEmail,
    preventLoginWithUnverifiedEmail: false,
    emailVerifyTokenValidityDuration: 24 * 60 * 60,
    emailAdapter: createMailAdapter(settings.mail),
    passwordPolicy: {
      validatorCallback: (password) => passwordProblem(password) === null,
      validationError: PASSWORD_SUMMARY,
      resetTokenValidityDuration: 60 * 60,
    },
    filesAdapter: new FolderFilesAdapter(settings.filesDir),
    fileUpload: {
      enableForPublic: false,
      enableForAnonymousUser: false,
      enableForAuthenticatedUser: true,
      fileExtensions: ['png'],
      // File references may point at our own files only.
      allowedFileUrlDomains: [...new Set([new URL(settings.publicServerUrl).hostname, '127.0.0.1'])],
    },
    maxUploadSize: '5mb',
    liveQuery: { classNames: liveQueryClasses },
    rateLimit: rateLimits(settings),
    ...(settings.trustProxy ? { trustProxy: settings.trustProxy } : {}),
    logsFolder: null,
    logLevel: settings.logLevel === 'debug' ? 'info' : 'error',
    silent: settings.logLevel !== 'debug',
  };
}

/**
 * Starts the database, Parse Server, LiveQuery and the seed. Resolves once the server answers.
 */
async function startServer(settings) {
  setLogLevel(settings.logLevel);
  const database = await openDatabase(settings);
  let parseServer;
  let httpServer;
  let liveQueryServer;
  try {
    parseServer = new ParseServer(parseOptions(settings, database.uri));
    await parseServer.start();

    const app = express();
    app.disable('x-powered-by');
    if (settings.trustProxy) app.set('trust proxy', settings.trustProxy);
    let ready = false;
    app.get('/health', (_req, res) => res.status(ready ? 200 : 503).json({ status: ready ? 'ok' : 'starting' }));
    app.use(settings.mountPath, rejectNegativeLimit);
    app.use(settings.mountPath, parseServer.app);
    app.use(parseErrorHandler);

    httpServer = http.createServer(app);
    await new Promise((resolve, reject) => {
      httpServer.once('error', reject);
      httpServer.listen(settings.port, settings.host, resolve);
    });
    liveQueryServer = await ParseServer.createLiveQueryServer(httpServer, {
      appId: settings.appId,
      masterKey: settings.masterKey,
      serverURL: settings.localServerUrl,
      keyPairs: { clientKey: settings.clientKey },
      ...(settings.redisUrl ? { redisURL: settings.redisUrl } : {}),
      logLevel: 'ERROR',
    });

    await seed(settings);
    ready = true;
    logger.info(`Korvalen backend listening on ${settings.localServerUrl} (public ${settings.publicServerUrl})`);
  } catch (err) {
    await closeAll({ httpServer, liveQueryServer, parseServer, database });
    throw err;
  }

  let stopping;
  return {
    settings,
    httpServer,
    stop: () => {
      stopping ??= closeAll({ httpServer, liveQueryServer, parseServer, database });
      return stopping;
    },
  };
}

async function closeAll({ httpServer, liveQueryServer, parseServer, database }) {
  const attempt = async (what, fn) => {
    try {
      await fn();
    } catch (err) {
      logger.warn(`Stopping ${what}: ${err.message}`);
    }
  };
  if (liveQueryServer) await attempt('LiveQuery', () => liveQueryServer.shutdown());
  if (httpServer) {
    await attempt('HTTP server', () => new Promise((resolve) => {
      httpServer.close(() => resolve());
      httpServer.closeAllConnections?.();
    }));
  }
  if (parseServer) await attempt('Parse Server', () => parseServer.handleShutdown());
  if (database) await attempt('database', () => database.stop());
}

module.exports = { startServer };
