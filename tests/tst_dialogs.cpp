// The About box and the help dialog: their texts, their links and how they close.
#include "controls/cls_HyperLink.h"
#include "dialogs/About.h"
#include "dialogs/HelpMe.h"
#include "platform/BuildInfo.h"
#include "support/UrlCatcher.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

// The text a label or a push button shows; a null string when there is no such component.
static QString shownText(const QWidget* widget)
{
    // qobject_cast gives null for a null pointer, so a failed findChild falls through both
    // branches and shows up as a text mismatch, not a crash.
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QPushButton*>(widget))
        return button->text();
    return QString();
}

// Each test builds its own dialog on the stack, looks components up by object name and drives them
// with simulated clicks and keys, so renaming a component breaks these tests. Functions ending in
// _data supply rows, and the test of the same name runs once per row. What the links open lands in
// the one shared catcher.
class tst_Dialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aboutTexts_data();
    void aboutTexts();
    void aboutLinks_data();
    void aboutLinks();
    void aboutWebLinkOpensAndTurnsPurple();
    void aboutLinkMenuOffersCopy();
    void aboutClosesWithOkAndEnter();
    void helpTexts_data();
    void helpTexts();
    void helpLinkAndReuse();

private:
    UrlCatcher FCatcher;
};

// Qt Test calls this before each test function and again before each data row, so a count of one
// opened address refers to that row's click alone.
void tst_Dialogs::init()
{
    FCatcher.Opened.clear();
    // The slot is given by name and looked up at run time, so renaming it would still compile but
    // the addresses would no longer arrive.
    for (const char* scheme : {"mailto", "http", "https"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &FCatcher, "open");
}

// Runs after a failed test too, so the handlers are taken back however the test ended.
void tst_Dialogs::cleanup()
{
    for (const char* scheme : {"mailto", "http", "https"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

void tst_Dialogs::aboutTexts_data()
{
    // The column names and types must match the QFETCH calls in aboutTexts, and the values of each
    // row follow the order of the columns.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("product") << "ProductName"
                             << "QOB - Quobble";
    QTest::newRow("version") << "Version" << QStringLiteral("Version  ") + VersionText();
    QTest::newRow("sillyware") << "Label1"
                               << "This is SILLYWARE";
    // Texts are compared character for character, so the two spaces after "to" count.
    QTest::newRow("purpose") << "Label2"
                             << "This software has been created to  track how long you spend waiting for you computer "
                                "to finish what it is doing";
    QTest::newRow("ok") << "OKButton"
                        << "OK";
}

void tst_Dialogs::aboutTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("About"));
    QCOMPARE(box.size(), QSize(232, 269));
    // Looked up as a plain QWidget because the rows name both labels and a button; shownText sorts
    // out which it is.
    QCOMPARE(shownText(box.findChild<QWidget*>(name)), text);
    // The "version" row builds its expected text from VersionText() itself and would match any
    // number, so the number is pinned here.
    QCOMPARE(VersionText(), QStringLiteral("1.1"));
    QVERIFY(!box.findChild<QLabel*>(QStringLiteral("ProgramIcon"))->pixmap().isNull());
    QVERIFY(!box.findChild<QLabel*>(QStringLiteral("Copyright"))->text().isEmpty());
}

void tst_Dialogs::aboutLinks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("hint");
    // The subject keeps its plain space here, as the link's own Address() does; aboutLinks checks
    // the encoded form after the click.
    const QString mail = "mailto:" + ContactAddress() + "?subject=About Quobble";
    QTest::newRow("author") << "HyperLink1"
                            << "Developped by Orvalin" << mail << "Send me your comments";
    QTest::newRow("downloads") << "HyperLink2"
                               << "Downloads Home Page"
                               << "http://" + WebHost() + "/downloads/"
                               << "http://" + WebHost() + "/downloads/";
    QTest::newRow("home") << "HyperLink3"
                          << "Home Page"
                          << "http://" + WebHost() << "http://" + WebHost();
}

void tst_Dialogs::aboutLinks()
{
    QFETCH(QString, name);
    QFETCH(QString, alias);
    QFETCH(QString, address);
    QFETCH(QString, hint);
    TAboutBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto* link = box.findChild<THyperLink*>(name);
    QVERIFY(link);
    QCOMPARE(link->Alias(), alias);
    QCOMPARE(link->Address(), address);
    QCOMPARE(link->Hint(), hint);
    QCOMPARE(link->accessibleName(), alias);
    QCOMPARE(link->accessibleDescription(), address);
    QVERIFY(link->ShowHint());
    QVERIFY(!link->Visited());
    // BitmapCursor is the shape Qt reports for a cursor made from an image, so a standard shape
    // such as the pointing hand would fail here.
    QCOMPARE(link->cursor().shape(), Qt::BitmapCursor);

    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(6, 5));
    // Checked with no wait in between: the link has to open its address while the click is being
    // handled.
    QCOMPARE(FCatcher.Opened.size(), 1);
    const QUrl opened = FCatcher.Opened.first();
    // Decoding turns %20 back into a space, so the opened URL can be compared with the readable
    // address of the row.
    QCOMPARE(opened.toString(QUrl::FullyDecoded), address);
    if (address.startsWith(QStringLiteral("mailto:"))) {
        QCOMPARE(QUrlQuery(opened).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 QStringLiteral("About Quobble"));
        // The space must leave as %20, giving "About%20Quobble". The decoded comparisons above
        // cannot show how it was encoded.
        QVERIFY(opened.toEncoded().contains("subject=About%20Quobble"));
    }
    QVERIFY(link->Visited());
}

void tst_Dialogs::aboutWebLinkOpensAndTurnsPurple()
{
    TAboutBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto* link = box.findChild<THyperLink*>(QStringLiteral("HyperLink3"));
    // Grabs the link afresh on each call, so the same lambda serves before and after the click.
    // The mask drops the alpha byte: an opaque blue pixel 0xFF0000FF becomes 0x0000FF. The set
    // also holds the background and any blended edge pixels, hence the checks ask whether a colour
    // is contained.
    auto textColours = [&] {
        const QImage image = link->grab().toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y) & 0xFFFFFF);
        return colours;
    };
    QVERIFY(textColours().contains(0x0000FF));
    QVERIFY(!textColours().contains(0x800080));
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(6, 5));
    QCOMPARE(FCatcher.Opened.size(), 1);
    // Purple must appear and pure blue must be gone, so a link repainted only in part fails.
    QVERIFY(textColours().contains(0x800080));
    QVERIFY(!textColours().contains(0x0000FF));
}

void tst_Dialogs::aboutLinkMenuOffersCopy()
{
    TAboutBox box;
    for (const char* name : {"HyperLink1", "HyperLink2", "HyperLink3"}) {
        auto* link = box.findChild<THyperLink*>(QLatin1String(name));
        // The box is never shown here: its links and their menus must be available from
        // construction on, unlike the help dialog's components.
        const QList<QAction*> items = link->GetLinkMenu()->actions();
        // Also guards the calls to first() below, which need a non-empty list; QCOMPARE leaves the
        // test when it fails.
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first()->text(), QStringLiteral("Copy Url to clipboard"));
        QVERIFY(items.first()->shortcut().isEmpty());
    }
}

// Each way of closing gets a box of its own, so the Accepted result of the first cannot satisfy
// the check of the second.
void tst_Dialogs::aboutClosesWithOkAndEnter()
{
    {
        TAboutBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
        QVERIFY(box.isHidden());
        QCOMPARE(box.result(), int(QDialog::Accepted));
    }
    {
        TAboutBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // The key goes to the dialog, not to the button: QDialog answers Return by clicking its
        // default button. Checking the default first tells a lost default from a button that does
        // not close.
        QVERIFY(box.findChild<QPushButton*>(QStringLiteral("OKButton"))->isDefault());
        QTest::keyClick(&box, Qt::Key_Return);
        QVERIFY(box.isHidden());
        QCOMPARE(box.result(), int(QDialog::Accepted));
    }
}

void tst_Dialogs::helpTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // As in the About box, texts must match exactly, including the missing space in "time.You" of
    // the next row.
    QTest::newRow("title line") << "Label1"
                                << "You really need help? Ok, let's go!";
    QTest::newRow("hold") << "Label2"
                          << "Click on the button and hold down the mouse when you start wasting your time.You will "
                             "have the number of wasted seconds and the percentage of wasted time.";
    QTest::newRow("ctrl") << "Label3"
                          << "Click on the button and press the Ctrl key to reset wasted time counter.";
    QTest::newRow("shift") << "Label4"
                           << "Click on the button and press the Shift key to reset all counters";
    QTest::newRow("ok") << "ButtonOK"
                        << "Oh! What a nice software!";
}

void tst_Dialogs::helpTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    TFormHelpMe help;
    // Hidden, the dialog is only its frame; its components come with the first showing.
    QCOMPARE(help.size(), QSize(258, 249));
    // Pins the late creation: if the components were built in the constructor, this lookup would
    // find them and fail.
    QVERIFY(!help.findChild<QWidget*>(name));
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    QCOMPARE(help.windowTitle(), QStringLiteral("Help!"));
    // The same size as before the showing, so creating the components must not let the dialog grow
    // or shrink.
    QCOMPARE(help.size(), QSize(258, 249));
    QCOMPARE(help.pos(), QPoint(367, 208));
    QCOMPARE(shownText(help.findChild<QWidget*>(name)), text);
    for (const char* bevel : {"Bevel1", "Bevel2", "Bevel3", "Bevel4"})
        QVERIFY(help.findChild<QFrame*>(QLatin1String(bevel)));
}

// Follows one dialog through show, click, close and show again, to prove that the components made
// at the first showing are kept and not built a second time.
void tst_Dialogs::helpLinkAndReuse()
{
    TFormHelpMe help;
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    auto* link = help.findChild<THyperLink*>(QStringLiteral("HyperLink1"));
    QVERIFY(link);
    const QString address = "mailto:" + ContactAddress() + "?subject=About Quobble";
    QCOMPARE(link->Address(), address);
    QCOMPARE(link->Alias(), QStringLiteral("Developped by Orvalin"));
    QCOMPARE(link->Hint(), address); // no hint of its own: the address

    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(6, 5));
    // The visited mark is set before closing so that it can serve below as state that must survive
    // the second showing.
    QVERIFY(link->Visited());
    help.findChild<QPushButton*>(QStringLiteral("ButtonOK"))->click();
    QVERIFY(help.isHidden());

    // Shown again: the same dialog with the same components, its link still visited.
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    // Comparing the whole list with the old pointer catches both a duplicate link beside the first
    // and a new one in its place.
    QCOMPARE(help.findChildren<THyperLink*>(), QList<THyperLink*> {link});
    QVERIFY(link->Visited());
    QCOMPARE(help.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
             QStringLiteral("You really need help? Ok, let's go!"));
}

// Supplies main() with the application object that widgets need. The include after it is required
// because a class with Q_OBJECT is defined in this source file, not in a header.
QTEST_MAIN(tst_Dialogs)
#include "tst_dialogs.moc"
