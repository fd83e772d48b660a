'use strict';
// The model vendors' wire formats. Each call answers { text, inputTokens, outputTokens } or
// throws a VendorError that carries the vendor's own status and message.

class VendorError extends Error {
  constructor(vendor, status, message, { timedOut = false } = {}) {
    super(message);
    this.vendor = vendor;
    this.status = status; // 0: no answer
    this.timedOut = timedOut;
  }
}

function vendorMessage(body) {
  try {
    const json = JSON.parse(body);
    const message = json?.error?.message ?? json?.message ?? json?.error;
    if (typeof message === 'string' && message) return message;
  } catch {
    // not JSON: the text itself
  }
  return body.trim().slice(0, 500) || 'no message';
}

async function post(vendor, url, headers, payload, timeoutMs) {
  let response;
  try {
    response = await fetch(url, {
      method: 'POST',
      headers: { 'content-type': 'application/json', ...headers },
      body: JSON.stringify(payload),
      signal: AbortSignal.timeout(timeoutMs),
    });
  } catch (err) {
    if (err.name === 'TimeoutError' || err.name === 'AbortError') {
      throw new VendorError(vendor, 0, `no answer within ${Math.round(timeoutMs / 1000)} s`, { timedOut: true });
    }
    throw new VendorError(vendor, 0, `unreachable (${err.cause?.code ?? err.message})`);
  }
  const text = await response.text();
  if (!response.ok) throw new VendorError(vendor, response.status, vendorMessage(text));
  try {
    return JSON.parse(text);
  } catch {
    throw new VendorError(vendor, response.status, 'answered something that is not JSON');
  }
}

const asCount = (value) => (Number.isFinite(value) ? Math.trunc(value) : 0);

const vendors = {
  // Anthropic Messages API.
  anthropic: async (config, { prompt, model }, timeoutMs) => {
    const json = await post('anthropic', `${config.baseUrl}/v1/messages`,
      { 'x-api-key': config.apiKey, 'anthropic-version': '2023-06-01' },
      { model, max_tokens: config.maxTokens, messages: [{ role: 'user', content: prompt }] }, timeoutMs);
    const text = (json.content ?? []).filter((c) => c.type === 'text').map((c) => c.text).join('');
    return { text, inputTokens: asCount(json.usage?.input_tokens), outputTokens: asCount(json.usage?.output_tokens) };
  },
  // xAI's chat completions, the OpenAI-compatible shape (a local OpenAI-compatible server works too).
  xai: async (config, { prompt, model }, timeoutMs) => {
    const json = await post('xai', `${config.baseUrl}/chat/completions`,
      { authorization: `Bearer ${config.apiKey}` },
      { model, messages: [{ role: 'user', content: prompt }] }, timeoutMs);
    const text = json.choices?.[0]?.message?.content ?? '';
    return {
      text: typeof text === 'string' ? text : '',
      inputTokens: asCount(json.usage?.prompt_tokens),
      outputTokens: asCount(json.usage?.completion_tokens),
    };
  },
};

module.exports = { vendors, VendorError };
