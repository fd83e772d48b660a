'use strict';
// Local default: every message is written as a file in the outbox folder, so a local user can
// open the verification or reset link without a mail server.

const fs = require('node:fs/promises');
const path = require('node:path');
const crypto = require('node:crypto');
const { logger } = require('../log');

class FileMailAdapter {
  constructor({ outboxDir, from }) {
    this.outboxDir = outboxDir;
    this.from = from;
  }

  async sendMail({ to, subject, text }) {
    await fs.mkdir(this.outboxDir, { recursive: true, mode: 0o700 });
    const stamp = new Date().toISOString().replace(/[:.]/g, '-');
    const file = path.join(this.outboxDir, `${stamp}-${crypto.randomBytes(4).toString('hex')}.eml`);
    const message = [`From: ${this.from}`, `To: ${to}`, `Subject: ${subject}`, `Date: ${new Date().toUTCString()}`, '', text, ''];
    await fs.writeFile(file, message.join('\r\n'), { mode: 0o600 });
    logger.info(`Mail "${subject}" written to ${path.basename(file)}`);
  }
}

module.exports = { FileMailAdapter };
