// SPDX-License-Identifier: Unlicense
// The link control in use: activation and its events, the mouse, its menu and the clipboard.
#include "controls/cls_HyperLink.h"
#include "support/LinkFixture.h"
#include "support/ModalHelper.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <memory>

// Drives a THyperLink with mouse events and menu actions, then checks what reached the desktop,
// the event handlers, the popup menu and the clipboard. Each test builds its link through the
// fixture's Make, whose callback sets the properties, and reads the outcome from the link and from
// two recorders: the fixture's Catcher lists the addresses opened, and FBoxes the message boxes
// shown. Both are made anew for each test and each data row, so nothing opened or shown in one can
// count in the next.
class tst_LinkActivation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void activation_data();
    void activation();
    void longAddressOpensWhole();
    void rightClickPopsMenuLeftClickOpens();
    void doubleClickOpensOnce();
    void releaseOutsideDoesNotOpen();
    void disabledLinkDoesNotOpen();
    void menuItemCopiesAddress();
    void clipboardFailureShowsMessage();
    void runTimeLink();

private:
    std::unique_ptr<TLinkFixture> F;
    std::unique_ptr<TMessageBoxCatcher> FBoxes;
};

void tst_LinkActivation::init()
{
    F = std::make_unique<TLinkFixture>();
    FBoxes = std::make_unique<TMessageBoxCatcher>();
}

void tst_LinkActivation::cleanup()
{
    // Taken down in the reverse order of init, so the box catcher is there for as long as the
    // fixture and its link.
    FBoxes.reset();
    F.reset();
}

void tst_LinkActivation::activation_data()
{
    QTest::addColumn<int>("before"); // -1 not assigned, 0 clears ExecuteIt, 1 leaves it
    QTest::addColumn<int>("execute"); // the same for OnExecute
    QTest::addColumn<bool>("desktopOpens");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("executeCalled");
    QTest::addColumn<bool>("visited");
    QTest::addColumn<bool>("afterCalled");
    // What the after-event receives: 42 when the desktop opened the address, 33 when OnExecute
    // cleared ExecuteIt and so took the work over, 31 when the desktop refused. It is compared
    // only where afterCalled is true, so the 0 in the cancelled rows is a filler.
    QTest::addColumn<int>("reslt");

    QTest::newRow("no handlers") << -1 << -1 << true << true << false << true << true << 42;
    QTest::newRow("before lets it through") << 1 << -1 << true << true << false << true << true << 42;
    QTest::newRow("before cancels") << 0 << -1 << true << false << false << false << false << 0;
    QTest::newRow("before cancels, execute not asked") << 0 << 1 << true << false << false << false << false << 0;
    QTest::newRow("execute takes over") << -1 << 0 << true << false << true << true << true << 33;
    // The desktop would refuse here but is not asked, so the link still counts as visited and
    // reports 33, not 31.
    QTest::newRow("execute takes over a failing desktop") << 1 << 0 << false << false << true << true << true << 33;
    QTest::newRow("execute lets it through") << 1 << 1 << true << true << true << true << true << 42;
    QTest::newRow("shell succeeds") << -1 << -1 << true << true << false << true << true << 42;
    QTest::newRow("shell fails") << -1 << -1 << false << false << false << false << true << 31;
    // OnExecute let the request through, so the desktop's refusal decides: not visited, and the
    // after-event still comes.
    QTest::newRow("shell fails after execute") << -1 << 1 << false << false << true << false << true << 31;
}

void tst_LinkActivation::activation()
{
    QFETCH(int, before);
    QFETCH(int, execute);
    QFETCH(bool, desktopOpens);
    QFETCH(bool, opened);
    QFETCH(bool, executeCalled);
    QFETCH(bool, visited);
    QFETCH(bool, afterCalled);
    QFETCH(int, reslt);

    // The handlers write to these locals by reference while the click below is being delivered, so
    // both must be declared before the link is made.
    QStringList calls;
    int after = 0;
    THyperLink* link = F->Make([&](THyperLink* l) {
        l->setLinkType(THyperLink::ltHttp);
        l->setCaption(QStringLiteral("www.example.org"));
        // With -1 the handler stays unassigned, which tests the link's own default rather than a
        // handler that changes nothing.
        if (before >= 0)
            l->SetOnBeforeExecuted([&, l](THyperLink* Sender, bool& ExecuteIt) {
                // A failed check in a handler marks the test as failed but returns from the
                // handler only; the rest of the test goes on.
                QCOMPARE(Sender, l);
                QVERIFY(ExecuteIt);
                calls.append(QStringLiteral("before"));
                ExecuteIt = before == 1;
            });
        if (execute >= 0)
            l->SetOnExecute([&, l](THyperLink* Sender, bool& ExecuteIt) {
                QCOMPARE(Sender, l);
                QVERIFY(ExecuteIt);
                // OnExecute has to run before the desktop is asked, or it could not take the work
                // over.
                QVERIFY(F->Catcher.Opened.isEmpty());
                calls.append(QStringLiteral("execute"));
                ExecuteIt = execute == 1;
            });
        l->SetOnAfterExecuted([&, l](THyperLink* Sender, int Reslt) {
            QCOMPARE(Sender, l);
            QCOMPARE(Sender->Visited(), visited); // the visit is marked before the after-event
            calls.append(QStringLiteral("after"));
            after = Reslt;
        });
    });
    QVERIFY(link);
    if (!desktopOpens) {
        F->Catcher.Refuse(QStringLiteral("http"));
        // The warning comes only when the request gets as far as the desktop. An expected message
        // that does not appear fails the test, so rows where a handler stops the request must not
        // announce it.
        if (before != 0 && execute != 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("noSuchSlot"));
    }

    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));

    QCOMPARE(F->Catcher.Opened.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(F->Catcher.Opened.first(), QUrl(QStringLiteral("http://www.example.org")));
    QCOMPARE(link->Visited(), visited);
    QCOMPARE(calls.contains(QStringLiteral("execute")), executeCalled);
    QCOMPARE(calls.contains(QStringLiteral("after")), afterCalled);
    // An assigned before-handler is called in every row, whatever the outcome.
    QCOMPARE(calls.contains(QStringLiteral("before")), before >= 0);
    if (afterCalled) {
        QCOMPARE(calls.last(), QStringLiteral("after"));
        QCOMPARE(after, reslt);
    }
    QVERIFY(FBoxes->Shown.isEmpty()); // failures travel through Reslt only
}

// Whatever its length, a click opens the whole address: neither the link nor its request to the desktop cuts it.
void tst_LinkActivation::longAddressOpensWhole()
{
    const QString caption = QStringLiteral("www.example.org/") + QString(5000 - 16, QLatin1Char('q'));
    QCOMPARE(caption.size(), 5000);
    THyperLink* link = F->Make([&](THyperLink* l) {
        l->setLinkType(THyperLink::ltHttp);
        // The alias is what the link shows and sizes itself to, which keeps it small; the address
        // still comes from the caption.
        l->setAlias(QStringLiteral("Long"));
        l->setCaption(caption);
    });
    QVERIFY(link);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(F->Catcher.Opened.size(), 1);
    QCOMPARE(F->Catcher.Opened.first().toString(), QStringLiteral("http://") + caption);
    QVERIFY(link->Visited());
}

void tst_LinkActivation::rightClickPopsMenuLeftClickOpens()
{
    // No link type is set, and the address below still opens with the mailto: prefix.
    THyperLink* link = F->Make([](THyperLink* l) { l->setCaption(QStringLiteral("someone@example.org")); });
    QVERIFY(link);
    QMenu* menu = link->GetLinkMenu();

    const QPoint at(5, 4);
    QTest::mouseClick(link, Qt::RightButton, {}, at);
    // The menu may come up only once events are processed, so this waits for it instead of looking
    // once.
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->pos(), link->mapToGlobal(at));
    QVERIFY(F->Catcher.Opened.isEmpty());
    QVERIFY(!link->Visited());
    // Closed first, so that the check after the left click can tell whether that click brought the
    // menu up again.
    menu->close();

    QTest::mouseClick(link, Qt::LeftButton, {}, at);
    QCOMPARE(F->Catcher.Opened.size(), 1);
    QCOMPARE(F->Catcher.Opened.first().toString(), QStringLiteral("mailto:someone@example.org"));
    QVERIFY(!menu->isVisible());

    // Other buttons do nothing.
    QTest::mouseClick(link, Qt::MiddleButton, {}, at);
    QCOMPARE(F->Catcher.Opened.size(), 1);
    QVERIFY(!menu->isVisible());
}

// Through the window, as the windowing system delivers it: press, release, then a second press that Qt turns into
// a double-click, and its release.
void tst_LinkActivation::doubleClickOpensOnce()
{
    int doubleClicks = 0;
    THyperLink* link = F->Make([&](THyperLink* l) {
        l->setLinkType(THyperLink::ltHttp);
        l->setCaption(QStringLiteral("www.example.org"));
        l->SetOnDblClick([&](THyperLink*) { ++doubleClicks; });
    });
    QVERIFY(link);
    // The events go to the window, so the point has to be in the form's coordinates, not the
    // link's.
    QTest::mouseDClick(F->Form->windowHandle(), Qt::LeftButton, {}, link->mapTo(F->Form.get(), QPoint(4, 4)));
    QCOMPARE(doubleClicks, 1);
    QCOMPARE(F->Catcher.Opened.size(), 1);
}

void tst_LinkActivation::releaseOutsideDoesNotOpen()
{
    THyperLink* link = F->Make([](THyperLink* l) {
        l->setLinkType(THyperLink::ltHttp);
        l->setCaption(QStringLiteral("www.example.org"));
    });
    QVERIFY(link);
    QWindow* window = F->Form->windowHandle();
    const QPoint inside = link->mapTo(F->Form.get(), QPoint(4, 4));
    // 20 pixels past the link's right edge, at the same height.
    const QPoint outside = link->mapTo(F->Form.get(), QPoint(link->width() + 20, 4));

    // Sent through the window, because Qt then delivers the release to the widget that took the
    // press, even with the pointer outside it. The link itself has to notice where the button came
    // up.
    QTest::mousePress(window, Qt::LeftButton, {}, inside);
    QTest::mouseMove(window, outside);
    QTest::mouseRelease(window, Qt::LeftButton, {}, outside);
    QVERIFY(F->Catcher.Opened.isEmpty());
    QVERIFY(!link->Visited());

    // Leaving and coming back before the release is still a click.
    QTest::mousePress(window, Qt::LeftButton, {}, inside);
    QTest::mouseMove(window, outside);
    QTest::mouseMove(window, inside);
    QTest::mouseRelease(window, Qt::LeftButton, {}, inside);
    QCOMPARE(F->Catcher.Opened.size(), 1);

    // A release without a press on the link is no click either.
    QTest::mousePress(window, Qt::LeftButton, {}, outside);
    QTest::mouseRelease(window, Qt::LeftButton, {}, inside);
    // Still the one address from the click before; the list is not cleared in between.
    QCOMPARE(F->Catcher.Opened.size(), 1);
}

void tst_LinkActivation::disabledLinkDoesNotOpen()
{
    THyperLink* link = F->Make([](THyperLink* l) {
        l->setCaption(QStringLiteral("someone@example.org"));
        l->setEnabled(false);
    });
    QVERIFY(link);
    // Goes through the window so that Qt's own delivery deals with the disabled widget.
    QTest::mouseClick(F->Form->windowHandle(), Qt::LeftButton, {}, link->mapTo(F->Form.get(), QPoint(4, 4)));
    QVERIFY(F->Catcher.Opened.isEmpty());
}

void tst_LinkActivation::menuItemCopiesAddress()
{
    THyperLink* link = F->Make([](THyperLink* l) {
        l->setLinkType(THyperLink::ltHttp);
        l->setAlias(QStringLiteral("Home Page"));
        l->setCaption(QStringLiteral("www.example.org/quobble"));
    });
    QVERIFY(link);
    const QList<QAction*> items = link->GetLinkMenu()->actions();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first()->text(), QStringLiteral("Copy Url to clipboard"));
    QVERIFY(items.first()->shortcut().isEmpty());

    // A known text first, so that an address left on the clipboard earlier cannot pass for a copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    items.first()->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://www.example.org/quobble"));
    QVERIFY(FBoxes->Shown.isEmpty());
    QVERIFY(F->Catcher.Opened.isEmpty());
    QVERIFY(!link->Visited());
}

// Another program that takes the clipboard over the moment it changes: what reads back is not the address.
void tst_LinkActivation::clipboardFailureShowsMessage()
{
    THyperLink* link = F->Make([](THyperLink* l) { l->setCaption(QStringLiteral("someone@example.org")); });
    QVERIFY(link);
    QClipboard* clipboard = QGuiApplication::clipboard();
    bool taken = false;
    const QMetaObject::Connection thief = connect(clipboard, &QClipboard::dataChanged, this, [&] {
        // Setting the text below changes the clipboard again and calls this handler once more;
        // without the flag it would go on calling itself.
        if (taken)
            return;
        taken = true;
        clipboard->setText(QStringLiteral("someone else's"));
    });

    link->GetLinkMenu()->actions().first()->trigger();
    // The clipboard outlives this test, and the handler refers to its locals, so the connection
    // must end here.
    disconnect(thief);
    // Shows that the takeover did happen; otherwise the message would prove nothing about it.
    QVERIFY(taken);
    QCOMPARE(FBoxes->Texts(), QStringList {QStringLiteral("Could not write to clipboard")});
    QVERIFY(!link->Visited());
    QVERIFY(F->Catcher.Opened.isEmpty());
}

void tst_LinkActivation::runTimeLink()
{
    // With false as the last argument of Make, the link ends up with an empty menu and without the
    // hint set here.
    THyperLink* link = F->Make(
        [](THyperLink* l) {
            l->setLinkType(THyperLink::ltHttp);
            l->setCaption(QStringLiteral("www.example.org"));
            l->setHint(QStringLiteral("never loaded"));
        },
        false);
    QVERIFY(link);
    QVERIFY(link->GetLinkMenu()->actions().isEmpty());

    QTest::mouseClick(link, Qt::RightButton, {}, QPoint(3, 3));
    // Gives a menu the chance to appear before the checks that none did.
    QCoreApplication::processEvents();
    QVERIFY(!link->GetLinkMenu()->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), nullptr);

    // No hint was loaded, so the address is the hint; it still sizes itself and opens.
    QCOMPARE(link->toolTip(), QStringLiteral("http://www.example.org"));
    // The 10 spare pixels are 4 before the prefix, 2 between prefix and caption, and 4 after.
    QCOMPARE(link->width(),
             TLinkFixture::LinkMetrics().horizontalAdvance(QStringLiteral("www.example.orghttp://")) + 10);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(F->Catcher.Opened.size(), 1);
    QVERIFY(link->Visited());
}

QTEST_MAIN(tst_LinkActivation)
#include "tst_linkactivation.moc"
