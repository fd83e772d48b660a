#include "core/viewmodels/signup_viewmodel.h"

#include "core/services/dialog_service.h"
#include "core/services/navigation_service.h"
#include "core/services/parse_service.h"
#include "core/services/usage_analytics.h"

#include <QPointer>

#include <algorithm>

namespace korvalen {

namespace {

bool containsIn(const QString &text, char16_t first, char16_t last)
{
    return std::any_of(
        text.cbegin(), text.cend(), [=](QChar c) { return c.unicode() >= first && c.unicode() <= last; });
}

// What the user sees is the backend's own message, not the generic prefix of an exception.
QString withoutExceptionPrefix(QString text)
{
    const QLatin1StringView prefix("Exception: ");
    if (text.startsWith(prefix)) {
        text.remove(0, prefix.size());
    }
    return text;
}

} // namespace

SignupViewModel::SignupViewModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
}

bool SignupViewModel::canSignup() const
{
    return !m_displayName.isEmpty() && !m_email.isEmpty() && !m_password.isEmpty() && !m_confirmPassword.isEmpty();
}

bool SignupViewModel::setField(QString &field, const QString &value)
{
    if (field == value) {
        return false;
    }
    const bool could = canSignup();
    field = value;
    if (canSignup() != could) {
        Q_EMIT canSignupChanged();
    }
    return true;
}

void SignupViewModel::setDisplayName(const QString &displayName)
{
    if (setField(m_displayName, displayName)) {
        Q_EMIT displayNameChanged();
    }
}

void SignupViewModel::setEmail(const QString &email)
{
    if (setField(m_email, email)) {
        Q_EMIT emailChanged();
    }
}

void SignupViewModel::setPassword(const QString &password)
{
    if (setField(m_password, password)) {
        Q_EMIT passwordChanged();
    }
}

void SignupViewModel::setConfirmPassword(const QString &confirmPassword)
{
    if (setField(m_confirmPassword, confirmPassword)) {
        Q_EMIT confirmPasswordChanged();
    }
}

std::optional<QString> SignupViewModel::validatePassword(const QString &password)
{
    // The server applies the same rules, in the same order and words; only ASCII counts.
    if (password.size() < 8) {
        return tr("Password must be at least 8 characters");
    }
    if (!containsIn(password, u'A', u'Z')) {
        return tr("Password must contain at least one uppercase letter");
    }
    if (!containsIn(password, u'a', u'z')) {
        return tr("Password must contain at least one lowercase letter");
    }
    if (!containsIn(password, u'0', u'9')) {
        return tr("Password must contain at least one digit");
    }
    return std::nullopt;
}

void SignupViewModel::signup()
{
    if (!canSignup() || m_busy) {
        return;
    }
    // A mismatch is reported before any rule: the rules are about the password meant.
    if (m_password != m_confirmPassword) {
        setMessage(tr("Passwords do not match"));
        return;
    }
    if (const std::optional<QString> problem = validatePassword(m_password)) {
        setMessage(*problem);
        return;
    }
    runSignup(m_email, m_password, m_displayName);
}

QCoro::Task<> SignupViewModel::runSignup(QString email, QString password, QString displayName)
{
    const QPointer<SignupViewModel> self(this);
    const Services services = m_services;
    setBusy(true);
    setMessage({});
    try {
        const parse::Status created = co_await services.parse->signUp(email, password, displayName);
        if (!self) {
            co_return;
        }
        if (!created) {
            setMessage(withoutExceptionPrefix(created.error().message));
            setBusy(false);
            co_return;
        }
        services.analytics->track(QStringLiteral("User Signed Up"));
        co_await services.dialogs->showMessageDialog(tr("Account Created"),
            tr("A verification link has been sent to your email. Please verify your account, then log in."), tr("Ok"));
        if (!self) {
            co_return;
        }
        setBusy(false);
        services.navigation->replace(routes::login.toString());
    } catch (const std::exception &e) {
        if (self) {
            setMessage(withoutExceptionPrefix(QString::fromUtf8(e.what())));
            setBusy(false);
        }
    }
}

void SignupViewModel::navigateToLogin()
{
    m_services.navigation->replace(routes::login.toString());
}

void SignupViewModel::setMessage(const QString &message)
{
    if (m_message == message) {
        return;
    }
    m_message = message;
    Q_EMIT messageChanged();
}

void SignupViewModel::setBusy(bool busy)
{
    if (m_busy == busy) {
        return;
    }
    m_busy = busy;
    Q_EMIT busyChanged();
}

} // namespace korvalen
