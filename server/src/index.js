'use strict';
// Starts the Korvalen backend; stops cleanly on SIGINT or SIGTERM.

const { loadSettings } = require('./settings');
const { startServer } = require('./server');
const { logger } = require('./log');

async function main() {
  const settings = loadSettings();
  const server = await startServer(settings);
  const shutdown = async (signal) => {
    logger.info(`${signal}: shutting down`);
    await server.stop();
    process.exit(0);
  };
  process.once('SIGINT', () => shutdown('SIGINT'));
  process.once('SIGTERM', () => shutdown('SIGTERM'));
}

main().catch((err) => {
  logger.error(`The backend failed to start: ${err.message}`);
  process.exit(1);
});
