'use strict';
// sendAiPrompt(prompt, model, vendor): one prompt to a model vendor, for signed-in users only.
// The keys stay on the server; the app only ever sees the answer.

const { httpError } = require('./errors');
const { vendors, VendorError } = require('./vendors');
const { logger } = require('../log');

function registerSendAiPrompt(settings) {
  Parse.Cloud.define('sendAiPrompt', async (request) => {
    if (!request.user) throw httpError(401, 'Sign in to use AI review agents.', Parse.Error.INVALID_SESSION_TOKEN);
    const { prompt, model, vendor } = request.params;
    if (typeof vendor !== 'string' || !vendor) throw httpError(400, 'vendor is required.');
    const call = Object.hasOwn(vendors, vendor) ? vendors[vendor] : null;
    if (!call) throw httpError(400, `Unknown AI vendor "${vendor}". Known vendors: ${Object.keys(vendors).join(', ')}.`);
    const config = settings.vendors[vendor];
    if (!config.apiKey) throw httpError(400, `The AI vendor "${vendor}" is not configured on this server.`);
    if (typeof model !== 'string' || !model) throw httpError(400, 'model is required.');
    if (typeof prompt !== 'string' || !prompt) throw httpError(400, 'prompt is required.');
    if (prompt.length > settings.aiMaxPromptChars) {
      throw httpError(413, `The prompt is too large: ${prompt.length} characters, the limit is ${settings.aiMaxPromptChars}.`);
    }

    const started = Date.now();
    const what = `sendAiPrompt user=${request.user.id} vendor=${vendor} model=${model} promptChars=${prompt.length}`;
    try {
      const result = await call(config, { prompt, model }, settings.aiTimeoutMs);
      logger.info(`${what} ok in ${Date.now() - started} ms, tokens in=${result.inputTokens} out=${result.outputTokens}`);
      return result;
    } catch (err) {
      if (!(err instanceof VendorError)) throw err;
      logger.warn(`${what} failed in ${Date.now() - started} ms: vendor status ${err.status}`);
      const status = err.timedOut ? 504 : err.status === 429 ? 429 : 502;
      const vendorStatus = err.status === 0 ? 'no status' : `status ${err.status}`;
      throw httpError(status, `${vendor} failed (${vendorStatus}): ${err.message}`);
    }
  });
}

module.exports = { registerSendAiPrompt };
