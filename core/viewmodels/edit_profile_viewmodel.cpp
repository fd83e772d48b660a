#include "core/viewmodels/edit_profile_viewmodel.h"

#include "core/services/parse_service.h"
#include "core/viewmodels/viewmodel_support.h"

#include <QFile>
#include <QPointer>

namespace korvalen {

using namespace Qt::Literals::StringLiterals;

namespace {
const QString kSaveFailed = u"Failed to save profile"_s;
}

EditProfileViewModel::EditProfileViewModel(ParseService *parse, ImageResizer resizeImage, QObject *parent)
    : QObject(parent)
    , m_parse(parse)
    , m_resizeImage(std::move(resizeImage))
{
}

void EditProfileViewModel::setDisplayName(const QString &name)
{
    if (m_displayName != name) {
        m_displayName = name;
        Q_EMIT displayNameChanged();
    }
}

void EditProfileViewModel::setAvatarUrl(const QString &url)
{
    if (m_avatarUrl != url) {
        m_avatarUrl = url;
        Q_EMIT avatarUrlChanged();
        Q_EMIT shownPictureChanged();
    }
}

QUrl EditProfileViewModel::shownPicture() const
{
    if (m_picked) {
        return m_pickedPreview;
    }
    return m_avatarUrl.isEmpty() ? QUrl() : QUrl(m_avatarUrl);
}

void EditProfileViewModel::begin(const QString &avatarUrl, const QString &displayName)
{
    m_picked.reset();
    m_pickedPreview.clear();
    setAvatarUrl(avatarUrl);
    setDisplayName(displayName);
    setError({});
    Q_EMIT shownPictureChanged();
}

bool EditProfileViewModel::pickImage(const QUrl &file)
{
    QFile picked(file.toLocalFile());
    if (!picked.open(QIODevice::ReadOnly)) {
        qCWarning(lcViewModels) << "The picked picture cannot be read:" << picked.errorString();
        return false;
    }
    setPickedImage(picked.readAll(), file);
    return true;
}

void EditProfileViewModel::setPickedImage(QByteArray bytes, QUrl preview)
{
    m_picked = std::move(bytes);
    m_pickedPreview = std::move(preview);
    Q_EMIT shownPictureChanged();
}

void EditProfileViewModel::save()
{
    if (!m_saving) {
        runSave();
    }
}

QCoro::Task<bool> EditProfileViewModel::runSave()
{
    const QString name = m_displayName.trimmed();
    if (name.isEmpty() || m_saving) {
        co_return false;
    }
    const QPointer<EditProfileViewModel> self(this);
    ParseService *parse = m_parse;
    setSaving(true);
    setError({});

    bool ok = false;
    parse::ParseObject user = parse->client()->currentUser();
    if (!user.isNull()) {
        user.set(u"displayName"_s, name);
        if (m_picked) {
            const QByteArray png = m_resizeImage(*m_picked);
            if (png.isEmpty()) {
                qCWarning(lcViewModels) << "The picked picture is not an image this program can read";
                user = {};
            } else {
                const auto uploaded = co_await parse->client()->uploadFile(u"avatar.png"_s, png, u"image/png"_s);
                if (uploaded) {
                    user.set(u"avatarFile"_s, uploaded.value().toJson());
                } else {
                    // The name is still saved; the old picture stays.
                    qCWarning(lcViewModels).noquote() << "Uploading the picture failed:" << uploaded.error().message;
                }
            }
        }
        if (!user.isNull()) {
            const parse::Status savedUser = co_await parse->client()->saveCurrentUser();
            ok = savedUser.ok();
            if (!ok) {
                qCWarning(lcViewModels).noquote() << "Saving the profile failed:" << savedUser.error().message;
            }
        }
    }
    if (!self) {
        co_return ok;
    }
    if (ok) {
        setSaving(false);
        Q_EMIT saved();
        co_return true;
    }
    setError(kSaveFailed);
    setSaving(false);
    co_return false;
}

void EditProfileViewModel::setSaving(bool saving)
{
    if (m_saving != saving) {
        m_saving = saving;
        Q_EMIT savingChanged();
    }
}

void EditProfileViewModel::setError(const QString &error)
{
    if (m_error != error) {
        m_error = error;
        Q_EMIT errorChanged();
    }
}

} // namespace korvalen
