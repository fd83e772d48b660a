'use strict';
const { FileMailAdapter } = require('./file-mail-adapter');
const { SmtpMailAdapter } = require('./smtp-mail-adapter');

function createMailAdapter(mail) {
  return mail.smtpUrl ? new SmtpMailAdapter(mail) : new FileMailAdapter(mail);
}

module.exports = { createMailAdapter };
