#pragma once

#include "core/models/parse_record.h"

#include <QUrl>

namespace korvalen {

// An AI review agent on offer; clients only read them.
class ParseAgent : public ParseRecord
{
public:
    static inline const QString className = QStringLiteral("Agent");
    ParseAgent() : ParseRecord(parse::ParseObject(className)) { }
    explicit ParseAgent(parse::ParseObject object) : ParseRecord(std::move(object)) { }

    [[nodiscard]] QString name() const { return string(QStringLiteral("name")); }
    [[nodiscard]] QString model() const { return string(QStringLiteral("model")); }
    [[nodiscard]] ModelVendor vendor() const { return enumeration(QStringLiteral("vendor"), ModelVendor::unknown); }
    [[nodiscard]] bool enabled() const { return boolean(QStringLiteral("enabled"), true); }
    [[nodiscard]] std::optional<QUrl> avatarUrl() const { return fileUrl(QStringLiteral("avatarFile")); }
};

// The tokens of one agent run of the signed-in user.
class ParseTokenUsage : public ParseRecord
{
public:
    static inline const QString className = QStringLiteral("TokenUsage");
    ParseTokenUsage() : ParseRecord(parse::ParseObject(className)) { }
    explicit ParseTokenUsage(parse::ParseObject object) : ParseRecord(std::move(object)) { }

    [[nodiscard]] parse::ParseObject user() const { return pointer(QStringLiteral("user")); }
    [[nodiscard]] parse::ParseObject agent() const { return pointer(QStringLiteral("agent")); }
    [[nodiscard]] parse::ParseObject reviewAgent() const { return pointer(QStringLiteral("reviewAgent")); }
    [[nodiscard]] int inputTokens() const { return optionalInt(QStringLiteral("inputTokens")).value_or(0); }
    [[nodiscard]] int outputTokens() const { return optionalInt(QStringLiteral("outputTokens")).value_or(0); }
    [[nodiscard]] std::optional<QString> model() const { return optionalString(QStringLiteral("model")); }
    [[nodiscard]] std::optional<QString> vendor() const { return optionalString(QStringLiteral("vendor")); }

    void setUser(const parse::ParseObject &user) { m_object.setPointer(QStringLiteral("user"), user); }
    void setAgent(const parse::ParseObject &agent) { m_object.setPointer(QStringLiteral("agent"), agent); }
    void setReviewAgent(const parse::ParseObject &reviewAgent)
    {
        m_object.setPointer(QStringLiteral("reviewAgent"), reviewAgent);
    }
    void setInputTokens(int tokens) { m_object.set(QStringLiteral("inputTokens"), tokens); }
    void setOutputTokens(int tokens) { m_object.set(QStringLiteral("outputTokens"), tokens); }
    void setModel(const QString &model) { m_object.set(QStringLiteral("model"), model); }
    void setVendor(const QString &vendor) { m_object.set(QStringLiteral("vendor"), vendor); }
};

} // namespace korvalen
