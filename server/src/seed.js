'use strict';
// Seeds, on every start and idempotently, the agents on offer and the tutorial bot user.

const crypto = require('node:crypto');
const path = require('node:path');
const fs = require('node:fs');
const { circlePng } = require('./png');
const { logger } = require('./log');

const master = { useMasterKey: true };

async function seedAgents(file) {
  const agents = JSON.parse(fs.readFileSync(file, 'utf8'));
  for (const spec of agents) {
    let agent = await new Parse.Query('Agent').equalTo('name', spec.name).first(master);
    const isNew = !agent;
    if (isNew) agent = new Parse.Object('Agent');
    agent.set({ name: spec.name, model: spec.model, vendor: spec.vendor, enabled: spec.enabled !== false });
    if (!agent.get('avatarFile')) {
      const fileName = `${spec.name.toLowerCase().replace(/[^a-z0-9]+/g, '-')}.png`;
      const avatar = new Parse.File(fileName, { base64: circlePng(64, spec.color ?? [0, 120, 212]).toString('base64') }, 'image/png');
      await avatar.save(master);
      agent.set('avatarFile', avatar);
    }
    const acl = new Parse.ACL();
    acl.setPublicReadAccess(true);
    agent.setACL(acl);
    if (isNew || agent.dirty()) await agent.save(null, master);
  }
  return agents.length;
}

async function seedTutorialBot(email) {
  const existing = await new Parse.Query(Parse.User).equalTo('username', email).first(master);
  if (existing) return existing;
  const bot = new Parse.User();
  bot.set({ username: email, email, displayName: 'Korvalen Tutorial Bot' });
  // Nobody signs in as the bot: its password is random and never kept.
  bot.set('password', `${crypto.randomBytes(24).toString('base64url')}aA1`);
  const acl = new Parse.ACL();
  acl.setPublicReadAccess(true);
  bot.setACL(acl);
  await bot.save(null, master);
  logger.info(`Seeded the tutorial bot user ${bot.id}`);
  return bot;
}

async function seed(settings) {
  const count = await seedAgents(path.join(settings.serverRoot, 'seed', 'agents.json'));
  await seedTutorialBot(settings.tutorialBotEmail);
  logger.info(`Seed done: ${count} agents, tutorial bot present`);
}

module.exports = { seed };
