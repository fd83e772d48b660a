#pragma once

// The C++ types the screens use. Services come from the registry with C++ ownership; each
// screen makes its own view model, which takes its services from the registry.

#include "core/services/sidebar_service.h"
#include "core/services/theme_service.h"
#include "core/viewmodels/add_account_viewmodel.h"
#include "core/viewmodels/account_viewmodel.h"
#include "core/viewmodels/edit_profile_viewmodel.h"
#include "core/viewmodels/home_viewmodel.h"
#include "core/viewmodels/login_viewmodel.h"
#include "core/viewmodels/notification_bell_model.h"
#include "core/viewmodels/signup_viewmodel.h"
#include "core/viewmodels/startup_viewmodel.h"
#include "core/viewmodels/update_token_viewmodel.h"
#include "win/app/quick_dialog_service.h"
#include "win/app/quick_navigation_service.h"

#include <QObject>
#include <QQmlEngine>

namespace korvalen {

struct ThemeServiceForeign
{
    Q_GADGET
    QML_FOREIGN(korvalen::ThemeService)
    QML_NAMED_ELEMENT(ThemeService)
    QML_SINGLETON

public:
    static ThemeService *create(QQmlEngine *, QJSEngine *);
};

struct SidebarServiceForeign
{
    Q_GADGET
    QML_FOREIGN(korvalen::SidebarService)
    QML_NAMED_ELEMENT(SidebarService)
    QML_SINGLETON

public:
    static SidebarService *create(QQmlEngine *, QJSEngine *);
};

struct NavigationForeign
{
    Q_GADGET
    QML_FOREIGN(korvalen::QuickNavigationService)
    QML_NAMED_ELEMENT(Navigation)
    QML_SINGLETON

public:
    static QuickNavigationService *create(QQmlEngine *, QJSEngine *);
};

struct DialogsForeign
{
    Q_GADGET
    QML_FOREIGN(korvalen::QuickDialogService)
    QML_NAMED_ELEMENT(Dialogs)
    QML_SINGLETON

public:
    static QuickDialogService *create(QQmlEngine *, QJSEngine *);
};

// The account dialogs' view models come from the dialog service, which keeps the account.
struct AddAccountViewModelForeign
{
    Q_GADGET
    QML_FOREIGN(korvalen::AddAccountViewModel)
    QML_NAMED_ELEMENT(AddAccountViewModel)
    QML_UNCREATABLE("Made by the dialog service")
};

struct UpdateTokenViewModelForeign
{
    Q_GADGET
    QML_FOREIGN(korvalen::UpdateTokenViewModel)
    QML_NAMED_ELEMENT(UpdateTokenViewModel)
    QML_UNCREATABLE("Made by the dialog service")
};

class QmlStartupViewModel : public StartupViewModel
{
    Q_OBJECT
    QML_NAMED_ELEMENT(StartupViewModel)

public:
    explicit QmlStartupViewModel(QObject *parent = nullptr);
};

class QmlLoginViewModel : public LoginViewModel
{
    Q_OBJECT
    QML_NAMED_ELEMENT(LoginViewModel)

public:
    explicit QmlLoginViewModel(QObject *parent = nullptr);
};

class QmlSignupViewModel : public SignupViewModel
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SignupViewModel)

public:
    explicit QmlSignupViewModel(QObject *parent = nullptr);
};

class QmlHomeViewModel : public HomeViewModel
{
    Q_OBJECT
    QML_NAMED_ELEMENT(HomeViewModel)

public:
    explicit QmlHomeViewModel(QObject *parent = nullptr);
};

class QmlNotificationBellModel : public NotificationBellModel
{
    Q_OBJECT
    QML_NAMED_ELEMENT(NotificationBellModel)

public:
    explicit QmlNotificationBellModel(QObject *parent = nullptr);
};

class QmlAccountViewModel : public AccountViewModel
{
    Q_OBJECT
    QML_NAMED_ELEMENT(AccountViewModel)

public:
    explicit QmlAccountViewModel(QObject *parent = nullptr);
};

class QmlEditProfileViewModel : public EditProfileViewModel
{
    Q_OBJECT
    QML_NAMED_ELEMENT(EditProfileViewModel)

public:
    explicit QmlEditProfileViewModel(QObject *parent = nullptr);
};

} // namespace korvalen
