#pragma once

#include "core/services/platforms/vendor_api_service.h"

#include <chrono>

namespace korvalen {

class ParseService;

// Sends prompts through our backend's sendAiPrompt function, which holds the vendors' keys.
// Throws std::invalid_argument for an empty vendor and PlatformApiError for a failed call.
class CloudVendorApiService : public VendorApiService
{
public:
    // `parse` gives the backend's address, keys and the signed-in user's session.
    explicit CloudVendorApiService(ParseService *parse, std::chrono::milliseconds timeout = kTimeout);

    QCoro::Task<TokenUsageResult> sendPrompt(QString model, QString prompt, QString vendor) override;

    // Longer than the backend's own limit, so the backend's time-out answer arrives first.
    static constexpr std::chrono::seconds kTimeout{120};

private:
    ParseService *m_parse;
    std::chrono::milliseconds m_timeout;
};

} // namespace korvalen
