#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

namespace korvalen {

class ParseService;

// The profile editor: display name and picture of the signed-in user.
class EditProfileViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName NOTIFY displayNameChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl WRITE setAvatarUrl NOTIFY avatarUrlChanged)
    // The picture to show: the picked file, else the current picture; empty for the placeholder.
    Q_PROPERTY(QUrl shownPicture READ shownPicture NOTIFY shownPictureChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    // Makes the 128 x 128 PNG that is uploaded; an empty answer means the image was unreadable.
    using ImageResizer = std::function<QByteArray(const QByteArray &)>;

    EditProfileViewModel(ParseService *parse, ImageResizer resizeImage, QObject *parent = nullptr);

    [[nodiscard]] QString displayName() const { return m_displayName; }
    void setDisplayName(const QString &name);
    [[nodiscard]] QString avatarUrl() const { return m_avatarUrl; }
    void setAvatarUrl(const QString &url);
    [[nodiscard]] QUrl shownPicture() const;
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] QString error() const { return m_error; }

    // Starts an edit of this picture and name: nothing picked, no error.
    Q_INVOKABLE void begin(const QString &avatarUrl, const QString &displayName);
    // A file chosen in the picker; its bytes replace the picture shown.
    Q_INVOKABLE bool pickImage(const QUrl &file);
    void setPickedImage(QByteArray bytes, QUrl preview);
    Q_INVOKABLE void save();
    QCoro::Task<bool> runSave();

Q_SIGNALS:
    void displayNameChanged();
    void avatarUrlChanged();
    void shownPictureChanged();
    void savingChanged();
    void errorChanged();
    void saved(); // the dialog closes with true

private:
    void setSaving(bool saving);
    void setError(const QString &error);

    ParseService *m_parse;
    ImageResizer m_resizeImage;
    QString m_displayName;
    QString m_avatarUrl;
    std::optional<QByteArray> m_picked;
    QUrl m_pickedPreview;
    bool m_saving = false;
    QString m_error;
};

} // namespace korvalen
