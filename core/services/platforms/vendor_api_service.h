#pragma once

#include <QCoroTask>
#include <QString>

namespace korvalen {

// The answer of one prompt.
struct TokenUsageResult
{
    QString text; // "" when the answer has none
    int inputTokens = 0;
    int outputTokens = 0;
};

// Sends an AI agent's prompt to a language model.
class VendorApiService
{
public:
    virtual ~VendorApiService() = default;

    // `vendor` is the agent's model vendor ("anthropic", "xai"); `prompt` the whole prompt text.
    virtual QCoro::Task<TokenUsageResult> sendPrompt(QString model, QString prompt, QString vendor) = 0;

protected:
    VendorApiService() = default;
    Q_DISABLE_COPY_MOVE(VendorApiService)
};

} // namespace korvalen
