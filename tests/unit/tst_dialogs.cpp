// SPDX-License-Identifier: Unlicense
// The About box and the help dialog: their texts, their links and how they close.
#include "controls/cls_HyperLink.h"
#include "core/BuildInfo.h"
#include "dialogs/About.h"
#include "dialogs/HelpMe.h"
#include "support/FakeOpener.h"
#include "support/ModalHelper.h"
#include "support/UrlCatcher.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <memory>

// The text a label or a push button shows; a null string when there is no such component.
static QString shownText(const QWidget* widget)
{
    // qobject_cast gives null for a null widget as well as for another type, so a missing
    // component falls through to the end without a check of its own.
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QPushButton*>(widget))
        return button->text();
    // Panels, bevels and other widgets end here too.
    return QString();
}

// A component's text (when one is given) and place as designed, in its parent's coordinates; one that sizes itself to
// its text may grow but keeps its corner.
static void checkComponent(const QWidget* component, const QString& text, const QRect& place, bool fixedSize)
{
    // A failed check returns from this helper but not from its caller. A caller that goes on to
    // use the component must ask QTest::currentTestFailed() first.
    QVERIFY(component);
    // A row passes a null string where the text is not to be compared, either because there is
    // none or because another test looks at it.
    if (!text.isNull())
        QCOMPARE(shownText(component), text);
    QCOMPARE(component->pos(), place.topLeft());
    // Sizes that follow the text depend on the font of the machine, so they are compared just for
    // components of fixed size.
    if (fixedSize)
        QCOMPARE(component->size(), place.size());
}

// Drives both dialogs as a user would: a test builds one on the stack or in a unique_ptr, shows it
// where needed, finds components by object name and sends clicks or keys. Object names are
// therefore part of what is tested, and renaming a component breaks the lookups here.
class tst_Dialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aboutDesign();
    void aboutComponents_data();
    void aboutComponents();
    void aboutLinks_data();
    void aboutLinks();
    void aboutWebLinkOpensAndTurnsPurple();
    void aLinkThatCannotOpenSaysSo_data();
    void aLinkThatCannotOpenSaysSo();
    void aLinkAsTheOpenerAnswers_data();
    void aLinkAsTheOpenerAnswers();
    void aboutClosesWithOkAndEnter();
    void helpDesign();
    void helpComponents_data();
    void helpComponents();
    void helpLinkAndReuse();

private:
    // Records the addresses that links ask to open, and can refuse a scheme. It lives for one test
    // function or data row.
    std::unique_ptr<TUrlCatcher> FCatcher;
};

void tst_Dialogs::init()
{
    // Qt Test runs this before each test function and again before each data row, so the tests
    // that expect exactly one opened address start with a new catcher.
    FCatcher = std::make_unique<TUrlCatcher>();
}

void tst_Dialogs::cleanup()
{
    // Destroyed here rather than by the next init, so that no catcher outlives its test.
    FCatcher.reset();
}

void tst_Dialogs::aboutDesign()
{
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("About"));
    QCOMPARE(box.size(), QSize(232, 269));
    // Equal minimum and maximum sizes mean the user cannot resize the box.
    QCOMPARE(box.minimumSize(), box.maximumSize());
    // A literal on purpose of the comparison: a change of version has to be made here as well.
    QCOMPARE(VersionText(), QStringLiteral("1.1"));
    QVERIFY(!box.findChild<QLabel*>(QStringLiteral("ProgramIcon"))->pixmap().isNull());
    QVERIFY(!box.findChild<QLabel*>(QStringLiteral("Copyright"))->text().isEmpty());
}

// Each component's text and place as designed, in its parent's coordinates. Labels that size themselves to their
// text may grow but keep their corner, as do the links, which size themselves to their alias.
void tst_Dialogs::aboutComponents_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<bool>("fixedSize");
    // The null text skips the text comparison in checkComponent, and the last column says whether
    // the size must match too.
    QTest::newRow("panel") << "Panel1" << QString() << QRect(8, 4, 216, 225) << true;
    QTest::newRow("icon") << "ProgramIcon" << QString() << QRect(8, 18, 33, 33) << true;
    // Texts are compared letter for letter, so a change of wording in the dialog needs the same
    // change in its row.
    QTest::newRow("product") << "ProductName"
                             << "QOB - Quobble" << QRect(64, 16, 106, 13) << false;
    // The label joins its caption, with both of its spaces, to the version text.
    QTest::newRow("version") << "Version" << QStringLiteral("Version  ") + VersionText() << QRect(64, 40, 38, 13)
                             << false;
    QTest::newRow("copyright") << "Copyright" << QString() << QRect(8, 128, 196, 13) << false;
    QTest::newRow("author link") << "HyperLink1" << QString() << QRect(4, 168, 170, 17) << false;
    QTest::newRow("sillyware") << "Label1"
                               << "This is SILLYWARE" << QRect(8, 148, 95, 13) << false;
    QTest::newRow("purpose") << "Label2"
                             << "This software has been created to  track how long you spend waiting for you computer "
                                "to finish what it is doing"
                             << QRect(8, 72, 176, 39) << false;
    QTest::newRow("downloads link") << "HyperLink2" << QString() << QRect(4, 184, 120, 17) << false;
    QTest::newRow("home link") << "HyperLink3" << QString() << QRect(4, 200, 64, 17) << false;
    QTest::newRow("ok") << "OKButton"
                        << "OK" << QRect(79, 236, 75, 25) << true;
}

void tst_Dialogs::aboutComponents()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, place);
    QFETCH(bool, fixedSize);
    // The box is not shown here: its components exist as soon as it is constructed, unlike the
    // help dialog's.
    TAboutBox box;
    const QWidget* component = box.findChild<QWidget*>(name);
    checkComponent(component, text, place, fixedSize);
    // Without this return a missing component would be dereferenced below, as checkComponent's
    // failure does not end this function.
    if (QTest::currentTestFailed())
        return;
    // The panel and the OK button sit on the box itself, the rest inside the panel, and places
    // count from the parent. The icon at (8, 18) in the panel at (8, 4) thus appears at (16, 22)
    // in the box.
    const bool inPanel = name != QStringLiteral("Panel1") && name != QStringLiteral("OKButton");
    QCOMPARE(component->parentWidget()->objectName(), inPanel ? QStringLiteral("Panel1") : box.objectName());
}

void tst_Dialogs::aboutLinks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("hint");
    // The space in the subject is plain here; aboutLinks compares with the decoded address for
    // that reason.
    const QString mail = "mailto:" + ContactAddress() + "?subject=About Quobble";
    // The one link of the three whose hint differs from its address.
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
    // The hint must be switched on as well as set.
    QVERIFY(link->ShowHint());
    QVERIFY(!link->Visited());
    // The link carries a cursor image of its own, not one of the standard shapes.
    QCOMPARE(link->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(link->GetLinkMenu()->actions().size(), 1); // loaded: its menu offers the copy

    // What the desktop makes of the address (the mail subject among it) is tst_shellopen's.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(6, 5));
    // Exactly one: a click must not open the address twice.
    QCOMPARE(FCatcher->Opened.size(), 1);
    // Full decoding turns an encoded space in the subject back into a plain one, so the URL can be
    // compared with the address as written.
    QCOMPARE(FCatcher->Opened.first().toString(QUrl::FullyDecoded), address);
    QVERIFY(link->Visited());
}

// Where the desktop has nothing to open an address with, the click says so, naming the address, instead of doing
// nothing; the link stays unvisited.
void tst_Dialogs::aLinkThatCannotOpenSaysSo_data()
{
    // Chooses the dialog: the About box when true, the help dialog when false. Both have a
    // HyperLink1, so the name alone would not do.
    QTest::addColumn<bool>("about");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("scheme");
    QTest::newRow("the About box's mail link") << true << "HyperLink1"
                                               << "mailto";
    QTest::newRow("the About box's web link") << true << "HyperLink3"
                                              << "http";
    QTest::newRow("the help dialog's link") << false << "HyperLink1"
                                            << "mailto";
}

void tst_Dialogs::aLinkThatCannotOpenSaysSo()
{
    QFETCH(bool, about);
    QFETCH(QString, name);
    QFETCH(QString, scheme);
    // Set before the click, so that the link's attempt to open this scheme fails.
    FCatcher->Refuse(scheme);
    TMessageBoxCatcher boxes;
    // Held by the base class so that one test body serves both dialogs. Declared after the message
    // catcher, the dialog is destroyed before it.
    std::unique_ptr<QDialog> dialog;
    if (about)
        dialog = std::make_unique<TAboutBox>();
    else
        dialog = std::make_unique<TFormHelpMe>();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto* link = dialog->findChild<THyperLink*>(name);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(6, 5));
    // The message may come after the click has returned; this keeps the event loop running until
    // it does.
    QTRY_COMPARE(boxes.Shown.size(), 1);
    // The address and the colon are fixed; the reason after them is left to
    // aLinkAsTheOpenerAnswers.
    QVERIFY2(boxes.Shown[0].Text.startsWith(QStringLiteral("Unable to open ") + link->Address() + u':'),
             qPrintable(boxes.Shown[0].Text));
    // The message belongs to the dialog whose link was clicked.
    QCOMPARE(boxes.Shown[0].Parent.data(), dialog.get());
    QVERIFY(!link->Visited());
}

void tst_Dialogs::aLinkAsTheOpenerAnswers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("lines"); // what the opener does
    QTest::addColumn<QString>("why"); // what the message says after the address, %1 for the address as sent; none
                                      // for a link that opens
    QTest::newRow("no mail program: says why, stays blue")
        << "HyperLink1" << QByteArray("echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3")
        << "xdg-open: no method available for opening '%1'";
    // The opener prints nothing and fails, so the message has to fall back on a text of its own
    // instead of quoting the opener.
    QTest::newRow("the browser fails, silent: says why, stays blue")
        << "HyperLink3" << QByteArray("exit 4") << "xdg-open could not open it";
    // The null text marks the row where opening succeeds, and the test takes its other branch for
    // it.
    QTest::newRow("the browser opens it: purple") << "HyperLink3" << QByteArray("exit 0") << QString();
}

// The desktop's opener run as a person's click runs it: its failure is said in its own words or its status's and
// leaves the link unvisited; its success turns it purple.
void tst_Dialogs::aLinkAsTheOpenerAnswers()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, lines);
    QFETCH(QString, why);
    // In place before the click, with this row's lines as what the opener does.
    TFakeOpener opener(lines);
    TMessageBoxCatcher boxes;
    TAboutBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto* link = box.findChild<THyperLink*>(name);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(6, 5));
    // The opener gets the encoded form: "About Quobble" in the subject is handed over as
    // "About%20Quobble". The tolerant mode accepts the plain space in the address.
    const QString sent = QString::fromLatin1(QUrl(link->Address(), QUrl::TolerantMode).toEncoded());
    if (why.isNull()) {
        // The link turns visited once the opener has answered, not at the click, hence the wait of
        // up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(link->Visited(), 10000);
        // Comparing the whole list shows that the address went over as a single argument with
        // nothing added.
        QCOMPARE(opener.Arguments(), QStringList {sent});
        QVERIFY(boxes.Shown.isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Shown.size(), 1, 10000);
    QCOMPARE(opener.Arguments(), QStringList {sent});
    // The message names the address as written, while the opener's own words quote it as sent.
    // Passing both strings in one arg call fills the two places in a single pass, so a "%20"
    // inside the second is not taken for a placeholder.
    QCOMPARE(boxes.Shown[0].Text, QStringLiteral("Unable to open %1: %2").arg(link->Address(), why.arg(sent)));
    QCOMPARE(boxes.Shown[0].Parent.data(), &box);
    // A failure must leave the link blue, although the click itself reached it.
    QVERIFY(!link->Visited());
}

void tst_Dialogs::aboutWebLinkOpensAndTurnsPurple()
{
    TAboutBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto* link = box.findChild<THyperLink*>(QStringLiteral("HyperLink3"));
    // Paints the link anew on each call and collects the colours of all its pixels, so calls
    // before and after the click can be compared.
    auto textColours = [&] {
        const QImage image = link->grab().toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y) & 0xFFFFFF);
        return colours;
    };
    // One pixel of the exact colour is enough, as smoothed letter edges may blend into other
    // shades.
    QVERIFY(textColours().contains(0x0000FF));
    QVERIFY(!textColours().contains(0x800080));
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(6, 5));
    QCOMPARE(FCatcher->Opened.size(), 1);
    QVERIFY(textColours().contains(0x800080));
    // Purple must replace the blue, not merely join it.
    QVERIFY(!textColours().contains(0x0000FF));
}

void tst_Dialogs::aboutClosesWithOkAndEnter()
{
    {
        // Each way of closing gets a new box, so the result of the first cannot stand in for the
        // second.
        TAboutBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
        // The box lives on the stack and closing merely hides it, so its result can still be read
        // afterwards.
        QVERIFY(box.isHidden());
        QCOMPARE(box.result(), int(QDialog::Accepted));
    }
    {
        TAboutBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(box.findChild<QPushButton*>(QStringLiteral("OKButton"))->isDefault());
        // The key goes to the box itself, not to the button; QDialog passes Return on to its
        // default button, which is why that is checked first.
        QTest::keyClick(&box, Qt::Key_Return);
        QVERIFY(box.isHidden());
        QCOMPARE(box.result(), int(QDialog::Accepted));
    }
}

void tst_Dialogs::helpDesign()
{
    TFormHelpMe help;
    // Hidden, the dialog is only its frame; its components come with the first showing.
    QCOMPARE(help.size(), QSize(258, 249));
    // The search covers the whole tree below the dialog, so not one label may exist yet.
    QVERIFY(!help.findChild<QLabel*>());
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    QCOMPARE(help.windowTitle(), QStringLiteral("Help!"));
    QCOMPARE(help.size(), QSize(258, 249));
    // The dialog opens at a set place on the screen, so the window system must leave it there for
    // this to hold.
    QCOMPARE(help.pos(), QPoint(367, 208));
}

void tst_Dialogs::helpComponents_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<bool>("fixedSize");
    // The columns are those of aboutComponents_data, as both feed checkComponent.
    QTest::newRow("title line") << "Label1"
                                << "You really need help? Ok, let's go!" << QRect(8, 8, 161, 13) << false;
    // Just the corner of a bevel is checked; the 247 by 2 in the row is not compared.
    QTest::newRow("bevel under the title") << "Bevel1" << QString() << QRect(8, 28, 247, 2) << false;
    QTest::newRow("hold") << "Label2"
                          << "Click on the button and hold down the mouse when you start wasting your time.You will "
                             "have the number of wasted seconds and the percentage of wasted time."
                          << QRect(8, 36, 243, 57) << true;
    QTest::newRow("ctrl") << "Label3"
                          << "Click on the button and press the Ctrl key to reset wasted time counter."
                          << QRect(8, 104, 243, 29) << true;
    QTest::newRow("shift") << "Label4"
                           << "Click on the button and press the Shift key to reset all counters"
                           << QRect(8, 144, 243, 29) << true;
    QTest::newRow("bevel 2") << "Bevel2" << QString() << QRect(7, 96, 247, 2) << false;
    QTest::newRow("bevel 3") << "Bevel3" << QString() << QRect(7, 136, 247, 2) << false;
    QTest::newRow("bevel 4") << "Bevel4" << QString() << QRect(7, 176, 247, 2) << false;
    // The text is null because a link shows its alias, which helpLinkAndReuse compares.
    QTest::newRow("link") << "HyperLink1" << QString() << QRect(44, 188, 170, 17) << false;
    QTest::newRow("ok") << "ButtonOK"
                        << "Oh! What a nice software!" << QRect(50, 216, 159, 25) << true;
}

void tst_Dialogs::helpComponents()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, place);
    QFETCH(bool, fixedSize);
    TFormHelpMe help;
    // Showing has to come before the lookup: until then the dialog has no components and findChild
    // would return null.
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    // Nothing follows that uses the component, so a failure inside the helper needs no check here.
    checkComponent(help.findChild<QWidget*>(name), text, place, fixedSize);
}

void tst_Dialogs::helpLinkAndReuse()
{
    TFormHelpMe help;
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    auto* link = help.findChild<THyperLink*>(QStringLiteral("HyperLink1"));
    QVERIFY(link);
    // The same address as the About box's author link, alias included; only the hint differs.
    const QString address = "mailto:" + ContactAddress() + "?subject=About Quobble";
    QCOMPARE(link->Address(), address);
    QCOMPARE(link->Alias(), QStringLiteral("Developped by Orvalin"));
    QCOMPARE(link->Hint(), address); // no hint of its own: the address
    QCOMPARE(link->GetLinkMenu()->actions().size(), 1); // loaded: its menu offers the copy

    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(6, 5));
    // Visited before closing, so that the check after the second showing proves the state was
    // kept.
    QVERIFY(link->Visited());
    help.findChild<QPushButton*>(QStringLiteral("ButtonOK"))->click();
    // The button hides the dialog without destroying it, which lets it be shown again.
    QVERIFY(help.isHidden());

    // Shown again: the same dialog with the same components, its link still visited.
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    // Comparing with the old pointer catches two mistakes at once: components built a second time,
    // and old ones replaced by new.
    QCOMPARE(help.findChildren<THyperLink*>(), QList<THyperLink*> {link});
    QVERIFY(link->Visited());
    QCOMPARE(help.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
             QStringLiteral("You really need help? Ok, let's go!"));
}

// Starts a full widget application, as these tests show real windows and paint them.
QTEST_MAIN(tst_Dialogs)
#include "tst_dialogs.moc"
