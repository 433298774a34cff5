// SPDX-License-Identifier: Unlicense
// The link control: construction, properties and the shared prefixes, a link loaded from a form.
#include "controls/cls_HyperLink.h"
#include "support/LinkFixture.h"
#include "ui_LinkForm.h"

#include <QMenu>
#include <QTest>
#include <memory>

// Counts the paints a widget receives.
class TPaintCounter : public QObject
{
    Q_OBJECT

public:
    explicit TPaintCounter(QWidget* watched) { watched->installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(watched, event);
    }
};

class tst_HyperLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void constructionDefaults();
    void constructionEmptiesCustomPrefix();
    void customPrefixIsCutAndShared();
    void visitedReset_data();
    void visitedReset();
    void propertyOrderDoesNotMatter_data();
    void propertyOrderDoesNotMatter();
    void loadedFromForm();

private:
    std::unique_ptr<TLinkFixture> F;
};

void tst_HyperLink::init()
{
    F = std::make_unique<TLinkFixture>();
}

void tst_HyperLink::cleanup()
{
    F.reset();
}

void tst_HyperLink::constructionDefaults()
{
    QWidget form;
    const THyperLink link(&form);
    QCOMPARE(link.geometry(), QRect(20, 20, 100, 13));
    QVERIFY(link.Transparent());
    QVERIFY(!link.testAttribute(Qt::WA_OpaquePaintEvent));
    QVERIFY(link.AutoSize());
    QCOMPARE(link.LinkType(), THyperLink::ltEmail);
    QVERIFY(!link.Visited());
    QCOMPARE(link.LinkColor(), QColor(0, 0, 255));
    QCOMPARE(link.VisitedColor(), QColor(128, 0, 128));
    QVERIFY(link.ShowHint());
    QCOMPARE(link.Align(), THyperLink::alNone);
    QVERIFY(link.Alias().isEmpty());
    QVERIFY(link.GetLinkMenu());
    QVERIFY(link.GetLinkMenu()->actions().isEmpty());
    QVERIFY(!link.internalWinId()); // paints on its parent, no window of its own
}

void tst_HyperLink::constructionEmptiesCustomPrefix()
{
    QCOMPARE(LinkPrefixes[THyperLink::ltCustom], QString(21, QLatin1Char(' ')));
    QWidget form;
    auto* first = new THyperLink(&form);
    QCOMPARE(LinkPrefixes[THyperLink::ltCustom], QString());
    first->setCustomPrefix(QStringLiteral("irc://"));
    QCOMPARE(first->CustomPrefix(), QStringLiteral("irc://"));

    // On a form only the prefix set after the last construction survives.
    auto* second = new THyperLink(&form);
    QCOMPARE(first->CustomPrefix(), QString());
    QCOMPARE(second->CustomPrefix(), QString());
    QCOMPARE(LinkPrefixes[THyperLink::ltEmail], QStringLiteral("mailto:"));
    QCOMPARE(LinkPrefixes[THyperLink::ltHttp], QStringLiteral("http://"));
}

void tst_HyperLink::customPrefixIsCutAndShared()
{
    THyperLink* link = F->Make([](THyperLink* l) {
        l->setLinkType(THyperLink::ltCustom);
        l->setCaption(QStringLiteral("host"));
    });
    QVERIFY(link);
    auto* other = new THyperLink(F->Form.get()); // empties the shared prefix, so start from here
    other->setLinkType(THyperLink::ltHttp);
    other->setCaption(QStringLiteral("www.example.org"));
    other->move(20, 70); // clear of the first link, which changes its size
    other->show();
    TPaintCounter linkPaints(link);
    TPaintCounter otherPaints(other);
    // Repaints reach the window on its next update request; once a probe widget of the same window has been
    // painted, every repaint asked for before it has been delivered too.
    auto settle = [](QWidget* probe, TPaintCounter& probePaints) {
        probePaints.Paints = 0;
        probe->update();
        QTRY_VERIFY(probePaints.Paints > 0);
    };
    settle(other, otherPaints);
    linkPaints.Paints = 0;
    otherPaints.Paints = 0;

    const QString longPrefix = QStringLiteral("abcdefghijklmnopqrstuvwxy");
    QCOMPARE(longPrefix.size(), 25);
    link->setCustomPrefix(longPrefix);
    QCOMPARE(link->CustomPrefix(), longPrefix.left(20));
    QCOMPARE(other->CustomPrefix(), longPrefix.left(20));
    QCOMPARE(link->Address(), longPrefix.left(20) + QStringLiteral("host"));
    QTRY_VERIFY(linkPaints.Paints > 0);

    // The comparison is made with the cut text, so the same long text is stored (and painted) again.
    linkPaints.Paints = 0;
    link->setCustomPrefix(longPrefix);
    QCOMPARE(link->CustomPrefix(), longPrefix.left(20));
    QTRY_VERIFY(linkPaints.Paints > 0);

    // The cut text itself is equal: nothing happens.
    linkPaints.Paints = 0;
    link->setCustomPrefix(longPrefix.left(20));
    settle(other, otherPaints);
    QCOMPARE(linkPaints.Paints, 0);

    // A link of another type is not repainted for a prefix it does not show.
    otherPaints.Paints = 0;
    other->setCustomPrefix(QStringLiteral("x:"));
    QCOMPARE(link->CustomPrefix(), QStringLiteral("x:"));
    settle(link, linkPaints);
    QCOMPARE(otherPaints.Paints, 0);
    QCOMPARE(other->Address(), QStringLiteral("http://www.example.org"));
}

void tst_HyperLink::visitedReset_data()
{
    QTest::addColumn<std::function<void(THyperLink*)>>("change");
    QTest::addColumn<bool>("visited");

    using Change = std::function<void(THyperLink*)>;
    QTest::newRow("another link type") << Change([](THyperLink* l) { l->setLinkType(THyperLink::ltEmail); }) << false;
    QTest::newRow("the same link type") << Change([](THyperLink* l) { l->setLinkType(THyperLink::ltHttp); }) << true;
    QTest::newRow("another caption") << Change([](THyperLink* l) { l->setCaption(QStringLiteral("other.org")); })
                                     << false;
    QTest::newRow("the same caption") << Change([](THyperLink* l) { l->setCaption(QStringLiteral("example.org")); })
                                      << false;
    QTest::newRow("another alias") << Change([](THyperLink* l) { l->setAlias(QStringLiteral("Home")); }) << true;
    QTest::newRow("another colour") << Change([](THyperLink* l) { l->setLinkColor(Qt::red); }) << true;
}

void tst_HyperLink::visitedReset()
{
    QFETCH(std::function<void(THyperLink*)>, change);
    QFETCH(bool, visited);

    THyperLink* link = F->Make([](THyperLink* l) {
        l->setLinkType(THyperLink::ltHttp);
        l->setCaption(QStringLiteral("example.org"));
    });
    QVERIFY(link);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(link->Visited());
    change(link);
    QCOMPARE(link->Visited(), visited);
}

// uic sets the properties of a promoted widget in the order the .ui file lists them, and string properties last;
// whatever the order, the loaded link must come out the same.
void tst_HyperLink::propertyOrderDoesNotMatter_data()
{
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("as listed") << QList<int> {0, 1, 2, 3, 4, 5};
    QTest::newRow("reversed") << QList<int> {5, 4, 3, 2, 1, 0};
    QTest::newRow("hint first, caption last") << QList<int> {4, 0, 2, 3, 5, 1};
    QTest::newRow("prefix after type") << QList<int> {1, 2, 4, 0, 3, 5};
}

void tst_HyperLink::propertyOrderDoesNotMatter()
{
    QFETCH(QList<int>, order);
    const QList<std::function<void(THyperLink*)>> setters {
        [](THyperLink* l) { l->setLinkType(THyperLink::ltCustom); },
        [](THyperLink* l) { l->setCaption(QStringLiteral("quobble/help")); },
        [](THyperLink* l) { l->setCustomPrefix(QStringLiteral("https://")); },
        [](THyperLink* l) { l->setGeometry(8, 30, 250, 40); },
        [](THyperLink* l) { l->setHint(QStringLiteral("Read the manual")); },
        [](THyperLink* l) { l->setVisited(true); },
    };
    THyperLink* link = F->Make([&](THyperLink* l) {
        for (int index : order)
            setters.at(index)(l);
    });
    QVERIFY(link);

    QCOMPARE(link->Address(), QStringLiteral("https://quobble/help"));
    QCOMPARE(link->pos(), QPoint(8, 30));
    const QFontMetrics metrics = TLinkFixture::LinkMetrics();
    QCOMPARE(link->size(),
             QSize(metrics.horizontalAdvance(QStringLiteral("quobble/helphttps://")) + 10, metrics.height() + 4));
    QCOMPARE(link->toolTip(), QStringLiteral("Read the manual"));
}

// The properties as a .ui file names them reach the link through uic, which sets the strings last.
void tst_HyperLink::loadedFromForm()
{
    QWidget form;
    form.setFont(TLinkFixture::TestFont());
    Ui::LinkForm ui;
    ui.setupUi(&form);
    THyperLink* link = form.findChild<THyperLink*>(QStringLiteral("HyperLink1"));
    QVERIFY(link);
    link->Loaded();

    QCOMPARE(link->LinkType(), THyperLink::ltHttp);
    QCOMPARE(link->Address(), QStringLiteral("http://www.example.org"));
    QCOMPARE(link->Alias(), QStringLiteral("Write to me"));
    QCOMPARE(link->LinkColor(), QColor(255, 0, 0));
    QVERIFY(!link->Transparent());
    QCOMPARE(link->Align(), THyperLink::alTop);
    QVERIFY(!link->Visited()); // the caption, set after it, makes the link unvisited
    QCOMPARE(link->toolTip(), QStringLiteral("Send me a note"));
    // Aligned to the top: the designed width stays, the height follows the text.
    QCOMPARE(link->geometry(), QRect(8, 8, 120, TLinkFixture::LinkMetrics().height() + 4));
    QCOMPARE(link->GetLinkMenu()->actions().size(), 1);
}

QTEST_MAIN(tst_HyperLink)
#include "tst_hyperlink.moc"
