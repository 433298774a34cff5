// SPDX-License-Identifier: Unlicense
// Opening an address through the desktop: what arrives, and the shell-style result.
#include "platform/ShellOpen.h"
#include "support/UrlCatcher.h"

#include <QTest>
#include <QUrl>
#include <memory>

class tst_ShellOpen : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void addressArrivesWithItsMeaning_data();
    void addressArrivesWithItsMeaning();
    void refusedAddressFails();
    void unusableAddressIsNotOpened_data();
    void unusableAddressIsNotOpened();

private:
    std::unique_ptr<TUrlCatcher> FCatcher;
};

void tst_ShellOpen::init()
{
    FCatcher = std::make_unique<TUrlCatcher>();
}

void tst_ShellOpen::cleanup()
{
    FCatcher.reset();
}

void tst_ShellOpen::addressArrivesWithItsMeaning_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("encoded");

    QTest::newRow("mail with subject") << "mailto:someone@example.org?subject=About Quobble"
                                       << "mailto"
                                       << "someone@example.org"
                                       << "subject=About%20Quobble"
                                       << QByteArray("mailto:someone@example.org?subject=About%20Quobble");
    QTest::newRow("mail with two fields")
        << "mailto:a@example.org?subject=Hi&body=Two words"
        << "mailto"
        << "a@example.org"
        << "subject=Hi&body=Two%20words" << QByteArray("mailto:a@example.org?subject=Hi&body=Two%20words");
    QTest::newRow("web page") << "http://www.example.org/quobble/index.html"
                              << "http"
                              << "/quobble/index.html"
                              << "" << QByteArray("http://www.example.org/quobble/index.html");
    QTest::newRow("already encoded stays") << "http://www.example.org/a%20b?q=x%26y"
                                           << "http"
                                           << "/a b"
                                           << "q=x%26y" << QByteArray("http://www.example.org/a%20b?q=x%26y");
    QTest::newRow("news") << "news:comp.lang.c++"
                          << "news"
                          << "comp.lang.c++"
                          << "" << QByteArray("news:comp.lang.c++");
}

void tst_ShellOpen::addressArrivesWithItsMeaning()
{
    QFETCH(QString, address);
    QFETCH(QString, scheme);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QByteArray, encoded);

    QVERIFY(ShellOpen(address) > 32);
    QCOMPARE(FCatcher->Opened.size(), 1);
    const QUrl& url = FCatcher->Opened.first();
    QCOMPARE(url.scheme(), scheme);
    QCOMPARE(url.path(), path);
    QCOMPARE(url.query(QUrl::FullyEncoded), query);
    QCOMPARE(url.toEncoded(), encoded);
}

// A desktop that cannot open the address.
void tst_ShellOpen::refusedAddressFails()
{
    FCatcher->Refuse(QStringLiteral("http"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("noSuchSlot"));
    const int result = ShellOpen(QStringLiteral("http://www.example.org/"));
    QVERIFY2(result <= 32, qPrintable(QString::number(result)));
    QCOMPARE(result, ShellOpenNoAssociation);
    QVERIFY(FCatcher->Opened.isEmpty());
}

void tst_ShellOpen::unusableAddressIsNotOpened_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << "   ";
    QTest::newRow("broken host") << "http://[example.org";
}

void tst_ShellOpen::unusableAddressIsNotOpened()
{
    QFETCH(QString, address);
    QCOMPARE(ShellOpen(address), ShellOpenNotFound);
    QVERIFY(FCatcher->Opened.isEmpty());
}

QTEST_MAIN(tst_ShellOpen)
#include "tst_shellopen.moc"
