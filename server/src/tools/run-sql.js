'use strict';
// Runs one SQL statement against the local backend's database, for tests that must put rows
// into states the API cannot (e.g. back-dated createdAt). Prints the affected row count.
// Usage: node src/tools/run-sql.js "<statement>"

const { Client } = require('pg');
const { loadSettings } = require('../settings');
const { DATABASE_NAME } = require('../database');

async function main() {
  const statement = process.argv[2];
  if (!statement) throw new Error('usage: run-sql.js "<statement>"');
  const settings = loadSettings();
  const client = settings.databaseUri
    ? new Client({ connectionString: settings.databaseUri })
    : new Client({
      host: '127.0.0.1',
      port: settings.embeddedPostgres.port,
      user: 'postgres',
      password: settings.embeddedPostgres.password,
      database: DATABASE_NAME,
    });
  await client.connect();
  try {
    const result = await client.query(statement);
    console.log(result.rowCount ?? 0);
  } finally {
    await client.end();
  }
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
