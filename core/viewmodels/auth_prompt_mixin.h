#pragma once

#include "core/models/platform.h"

#include <QString>

#include <concepts>
#include <functional>
#include <optional>

namespace korvalen {

// Anything that carries a user-facing `message`, as a member or a function.
template<typename E>
concept HasAuthMessage = requires(const E &e)
{
    {QString(e.message)};
}
|| requires(const E &e)
{
    {QString(e.message())};
};

// The "connect an account" prompt of a browser's view model. The view model holds one, passes
// it a function that emits its NOTIFY signal, and exposes the two values as properties:
//
//     Q_PROPERTY(bool needsAuthentication READ needsAuthentication NOTIFY authPromptChanged)
//     Q_PROPERTY(QString authPromptMessage READ authPromptText NOTIFY authPromptChanged)
//     AuthPromptMixin m_authPrompt{[this] { Q_EMIT authPromptChanged(); }};
class AuthPromptMixin
{
public:
    explicit AuthPromptMixin(std::function<void()> changed = {})
        : m_changed(std::move(changed))
    {
    }

    [[nodiscard]] bool needsAuthentication() const { return m_needsAuthentication; }
    [[nodiscard]] std::optional<QString> authPromptMessage() const { return m_message; }
    // The message, "" when there is none: for a QML property.
    [[nodiscard]] QString authPromptText() const { return m_message.value_or(QString()); }

    // `platform` is the one the refused request went to; the prompt does not depend on it.
    void setNeedsAuthentication(const QString &message, Platform platform);
    template<HasAuthMessage E>
    void setNeedsAuthentication(const E &exception, Platform platform)
    {
        if constexpr (requires { QString(exception.message); }) {
            setNeedsAuthentication(QString(exception.message), platform);
        } else {
            setNeedsAuthentication(QString(exception.message()), platform);
        }
    }
    void clearNeedsAuthentication();

private:
    void update(bool needed, std::optional<QString> message);

    std::function<void()> m_changed;
    bool m_needsAuthentication = false;
    std::optional<QString> m_message;
};

} // namespace korvalen
