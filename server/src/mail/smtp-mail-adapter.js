'use strict';
// Real deployments send through SMTP, given as KORVALEN_SMTP_URL (smtp[s]://user:password@host:port).

const nodemailer = require('nodemailer');
const { logger } = require('../log');

class SmtpMailAdapter {
  constructor({ smtpUrl, from }) {
    this.transport = nodemailer.createTransport(smtpUrl);
    this.from = from;
  }

  async sendMail({ to, subject, text }) {
    const info = await this.transport.sendMail({ from: this.from, to, subject, text });
    logger.info(`Mail "${subject}" sent (${info.messageId})`);
  }
}

module.exports = { SmtpMailAdapter };
