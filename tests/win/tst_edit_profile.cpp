// The profile editor against the backend `make test` starts: name, and a picture of any size
// stored as a 128 x 128 PNG named "avatar.png".

#include "core/viewmodels/edit_profile_viewmodel.h"
#include "tests/core/services/backend_person.h"
#include "win/services/image_resizer.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace korvalen;
using namespace korvalen::parse::test;
using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray picture(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray download(const QUrl &url)
{
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 30000))
        return {};
    return reply->readAll();
}

} // namespace

class TestEditProfile : public QObject
{
    Q_OBJECT

    std::optional<Backend> m_backend;

private Q_SLOTS:
    void initTestCase() { m_backend = testBackend(); }

    void resizes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("large PNG") << picture(640, 300, "PNG");
        QTest::newRow("small JPEG") << picture(20, 50, "JPG");
    }

    void resizes()
    {
        QFETCH(QByteArray, bytes);
        const QByteArray png = resizeImage(bytes);
        QVERIFY(png.startsWith("\x89PNG"));
        QCOMPARE(QImage::fromData(png, "PNG").size(), QSize(128, 128));
        QVERIFY(resizeImage("not an image").isEmpty());
    }

    void savesNameAndPicture()
    {
        KORVALEN_REQUIRE_BACKEND(m_backend);
        korvalen::test::Person ada(m_backend->config, u"pic"_s);
        QVERIFY(ada.signedIn);
        EditProfileViewModel editor(&ada.service, &resizeImage);
        editor.begin(QString(), u"pic"_s);

        // A name of only spaces does nothing.
        editor.setDisplayName(u"   "_s);
        QVERIFY(!QCoro::waitFor(editor.runSave()));
        QVERIFY(!editor.saving());
        QCOMPARE(editor.error(), QString());

        editor.setDisplayName(u"  Ada L  "_s);
        editor.setPickedImage(picture(900, 400, "PNG"), QUrl(u"file:///tmp/big.png"_s));
        QCOMPARE(editor.shownPicture(), QUrl(u"file:///tmp/big.png"_s));
        QVERIFY(QCoro::waitFor(editor.runSave()));

        const auto fetched = awaitTask(ada.client.fetchCurrentUser());
        QVERIFY(fetched && fetched->ok());
        const parse::ParseObject user = fetched->value();
        QCOMPARE(user.value(u"displayName"_s).toString(), u"Ada L"_s);
        const QJsonObject file = user.value(u"avatarFile"_s).toObject();
        QVERIFY2(file.value("name"_L1).toString().endsWith(u"avatar.png"_s), qPrintable(file.value("name"_L1).toString()));
        const QImage stored = QImage::fromData(download(QUrl(file.value("url"_L1).toString())), "PNG");
        QCOMPARE(stored.size(), QSize(128, 128));
    }

    void anUnreadablePictureFailsTheSave()
    {
        KORVALEN_REQUIRE_BACKEND(m_backend);
        korvalen::test::Person ada(m_backend->config, u"bad"_s);
        QVERIFY(ada.signedIn);
        EditProfileViewModel editor(&ada.service, &resizeImage);
        editor.begin(QString(), u"bad"_s);
        editor.setPickedImage("GIF89a, but not really", QUrl());
        QVERIFY(!QCoro::waitFor(editor.runSave()));
        QCOMPARE(editor.error(), u"Failed to save profile"_s);
        QVERIFY(!editor.saving());
    }
};

QTEST_GUILESS_MAIN(TestEditProfile)
#include "tst_edit_profile.moc"
