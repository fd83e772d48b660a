#include "core/viewmodels/auth_prompt_mixin.h"

namespace korvalen {

void AuthPromptMixin::setNeedsAuthentication(const QString &message, Platform)
{
    update(true, message);
}

void AuthPromptMixin::clearNeedsAuthentication()
{
    update(false, std::nullopt);
}

void AuthPromptMixin::update(bool needed, std::optional<QString> message)
{
    if (m_needsAuthentication == needed && m_message == message) {
        return;
    }
    m_needsAuthentication = needed;
    m_message = std::move(message);
    if (m_changed) {
        m_changed();
    }
}

} // namespace korvalen
