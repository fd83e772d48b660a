// ParseService: the tokens the signed-in user's agent runs used.

#include "core/services/parse_service.h"

#include "core/utils/logging.h"
#include "core/utils/token_usage_format.h"

namespace korvalen {

using namespace Qt::Literals::StringLiterals;

QCoro::Task<std::optional<ParseTokenUsage>> ParseService::recordTokenUsage(int inputTokens, int outputTokens,
                                                                           QString model, QString vendor,
                                                                           ParseReviewAgent reviewAgent)
{
    if (m_currentUser.isNull())
        co_return std::nullopt;
    ParseTokenUsage usage;
    usage.setUser(m_currentUser);
    usage.setInputTokens(inputTokens);
    usage.setOutputTokens(outputTokens);
    usage.setVendor(vendor);
    usage.setModel(model);
    usage.setAgent(reviewAgent.agent()); // pointers only to saved objects
    usage.setReviewAgent(reviewAgent.object());
    if (!co_await saved(usage.object(), "recordTokenUsage"))
        co_return std::nullopt;
    co_return usage;
}

QCoro::Task<qint64> ParseService::getWeeklyTokenUsage()
{
    if (m_currentUser.isNull())
        co_return 0;
    parse::ParseQuery query(ParseTokenUsage::className);
    query.equalTo(u"user"_s, m_currentUser)
        .greaterThanOrEqualTo(u"createdAt"_s, startOfUsageWeek(QDateTime::currentDateTime()));
    auto found = co_await m_client->find(query);
    if (!found.ok())
        co_return 0;
    qint64 total = 0;
    for (const parse::ParseObject &object : found.value()) {
        const ParseTokenUsage usage(object);
        const qint64 tokens = qint64(usage.inputTokens()) + usage.outputTokens();
        // Opus models cost more: their tokens count twice.
        total += usage.model().value_or(QString()).toLower().contains(u"opus") ? 2 * tokens : tokens;
    }
    co_return total;
}

} // namespace korvalen
