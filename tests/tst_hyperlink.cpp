// The link control: properties, activation, its menu and clipboard, mouse handling, drawing, sizing and hint.
#include "controls/cls_HyperLink.h"
#include "support/UrlCatcher.h"
#include "ui_LinkForm.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <memory>

// Counts the paints a widget receives.
class PaintCounter : public QObject
{
    Q_OBJECT

public:
    // Installs itself on the watched widget, so building the object is all a test has to do.
    // QObject takes the filter off again when the counter is destroyed.
    explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
    int Paints = 0;

protected:
    // Only counts. The base class returns false, so the event goes on to the widget and it is
    // painted as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(watched, event);
    }
};

// The prefix table, the message box and the URL handlers are shared by the whole process, so
// init() sets them up before each test and cleanup() undoes them after it, whether the test passed
// or not. Most tests get their link from makeLink(), act on it, and then read its state, the
// caught addresses or its pixels.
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

    void activation_data();
    void activation();
    void mailAddressKeepsSubject();
    void longAddressOpensWhole();
    void rightClickPopsMenuLeftClickOpens();
    void doubleClickOpensOnce();
    void releaseOutsideDoesNotOpen();
    void disabledLinkDoesNotOpen();

    void menuItemCopiesAddress();
    void clipboardFailureShowsMessage();
    void runTimeLink();

    void aliasLinkSizesToAlias();
    void textStartsAtFourWithTwoPixelGap();
    void longCaptionEndsInThreePeriods();
    void transparency_data();
    void transparency();
    void autoSizeFollowsAlign_data();
    void autoSizeFollowsAlign();
    void hint_data();
    void hint();
    void hintFollowsLaterChanges();
    void showHintOffSuppressesTooltip();

    void handCursor();

private:
    // A shown form holding one link that setup() has given its properties; loaded as a form would unless told not.
    THyperLink* makeLink(const std::function<void(THyperLink*)>& setup, bool load = true);
    static QFont testFont();
    static QFontMetrics linkMetrics();

    // Receives the addresses that links open, in place of a real browser or mail program.
    UrlCatcher FCatcher;
    // Owns the current form and, through it, the link. makeLink() replaces it, so a link pointer
    // from an earlier call is no longer valid after the next one.
    std::unique_ptr<QWidget> FForm;
    QStringList FMessages;
};

namespace {

// The schemes whose opening is redirected to the catcher. A test that opens a link with another
// scheme would reach the real desktop, so that scheme has to be added here first.
const QStringList CaughtSchemes {"http", "https", "mailto", "file", "gopher", "news", "wais", "telnet"};
const QColor FormColor(255, 255, 255);
// The default link colour, which constructionDefaults() checks; the drawing tests find the text by
// it.
const QColor Blue(0, 0, 255);

// One fixed format without alpha lets two grabs be compared with == and lets single pixels be
// compared with plain colours.
QImage grabImage(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Columns of one row that carry the given colour.
QList<int> columnsOf(const QImage& image, int row, const QColor& color)
{
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, row) == color)
            columns.append(x);
    return columns;
}

// Consecutive columns as [first, past the last) pairs.
QList<QPair<int, int>> runsOf(const QList<int>& columns)
{
    // Expects the columns in ascending order, as columnsOf() returns them. For 4, 5, 6, 9 the
    // result is [4, 7) and [9, 10): the end of a run is the next column that would extend it.
    QList<QPair<int, int>> runs;
    for (int x : columns) {
        if (!runs.isEmpty() && runs.last().second == x)
            runs.last().second = x + 1;
        else
            runs.append({x, x + 1});
    }
    return runs;
}

// The row with the most pixels of the colour: the underline.
int underlineRow(const QImage& image, const QColor& color)
{
    // Stays -1 if the colour does not occur, because a row must have more than 0 such pixels to be
    // taken. The callers check for this before they use the row.
    int best = -1;
    qsizetype most = 0;
    for (int y = 0; y < image.height(); ++y) {
        const qsizetype count = columnsOf(image, y, color).size();
        // The strict comparison keeps the topmost row when several are equally full, as with an
        // underline more than one pixel thick.
        if (count > most) {
            most = count;
            best = y;
        }
    }
    return best;
}

} // namespace

void tst_HyperLink::init()
{
    // Puts back the state before the first link of the process, which
    // constructionEmptiesCustomPrefix() relies on whatever ran before it.
    ResetLinkPrefixes();
    FCatcher.Opened.clear();
    // Qt hands an address with one of these schemes to the named slot of the catcher, so no
    // outside program starts during the tests.
    for (const QString& scheme : CaughtSchemes)
        QDesktopServices::setUrlHandler(scheme, &FCatcher, "open");
    FMessages.clear();
    // Collects the texts in a list. A real message box would wait for a user and stop the run.
    THyperLink::SetMessageBox([this](const QString& text) { FMessages.append(text); });
}

void tst_HyperLink::cleanup()
{
    // A test that failed halfway can leave the link menu open. It has to go before its form does,
    // or it would take the mouse input of the next test.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    // The link goes while the handlers are still in place, so nothing it does on its way out can
    // reach the desktop.
    FForm.reset();
    for (const QString& scheme : CaughtSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
    THyperLink::SetMessageBox({});
    ResetLinkPrefixes();
}

QFont tst_HyperLink::testFont()
{
    // Crisp pixels, so colours can be compared exactly.
    QFont font(QStringLiteral("Liberation Sans"));
    // A size in pixels does not depend on the screen's resolution, unlike one in points.
    font.setPixelSize(13);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QFontMetrics tst_HyperLink::linkMetrics()
{
    // The link draws its text underlined, so the expected sizes are measured with the underlined
    // font as well.
    QFont underlined = testFont();
    underlined.setUnderline(true);
    return QFontMetrics(underlined);
}

// Follows the order in which a form is loaded: build the link, set its properties, call Loaded(),
// show. Returns null if the window does not appear in time, so callers check the result before
// using it.
THyperLink* tst_HyperLink::makeLink(const std::function<void(THyperLink*)>& setup, bool load)
{
    // Destroys the form of an earlier call together with its link. Anything still needed from that
    // link, such as a picture of it, has to be taken before.
    FForm = std::make_unique<QWidget>();
    FForm->resize(400, 120);
    // Font and background are set before the link is created, so the link inherits them from the
    // start.
    FForm->setFont(testFont());
    QPalette colors = FForm->palette();
    colors.setColor(QPalette::Window, FormColor);
    FForm->setPalette(colors);
    FForm->setAutoFillBackground(true);

    auto* link = new THyperLink(FForm.get());
    // The fixed name lets a test find the link through the form when it did not keep the returned
    // pointer.
    link->setObjectName(QStringLiteral("Link"));
    if (setup)
        setup(link);
    // Comes after the properties, as in a loaded form. Leaving it out gives a link as created at
    // run time, which has an empty menu and does not take over its hint.
    if (load)
        link->Loaded();
    FForm->show();
    if (!QTest::qWaitForWindowExposed(FForm.get()))
        return nullptr;
    return link;
}

void tst_HyperLink::constructionDefaults()
{
    QWidget form;
    // Declared after the form, so it is destroyed first and leaves its parent. In the other order
    // the form would delete a child that lives on the stack.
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
    // The menu exists from the start but gets its item only in Loaded().
    QVERIFY(link.GetLinkMenu()->actions().isEmpty());
    QVERIFY(!link.internalWinId()); // paints on its parent, no window of its own
}

void tst_HyperLink::constructionEmptiesCustomPrefix()
{
    // Before any link exists the shared entry holds 21 blanks. The first construction replaces
    // them with an empty text.
    QCOMPARE(LinkPrefixes[THyperLink::ltCustom], QString(21, QLatin1Char(' ')));
    QWidget form;
    auto* first = new THyperLink(&form);
    QCOMPARE(LinkPrefixes[THyperLink::ltCustom], QString());
    // The setter writes to the shared table and not to the link alone, which is why building
    // `second` wipes the value that `first` was given.
    first->setCustomPrefix(QStringLiteral("irc://"));
    QCOMPARE(first->CustomPrefix(), QStringLiteral("irc://"));

    // On a form only the prefix set after the last construction survives.
    auto* second = new THyperLink(&form);
    QCOMPARE(first->CustomPrefix(), QString());
    QCOMPARE(second->CustomPrefix(), QString());
    // Construction touches the custom entry only; the fixed prefixes stay.
    QCOMPARE(LinkPrefixes[THyperLink::ltEmail], QStringLiteral("mailto:"));
    QCOMPARE(LinkPrefixes[THyperLink::ltHttp], QStringLiteral("http://"));
}

void tst_HyperLink::customPrefixIsCutAndShared()
{
    THyperLink* link = makeLink([](THyperLink* l) {
        l->setLinkType(THyperLink::ltCustom);
        l->setCaption(QStringLiteral("host"));
    });
    QVERIFY(link);
    auto* other = new THyperLink(FForm.get()); // empties the shared prefix, so start from here
    other->setLinkType(THyperLink::ltHttp);
    other->setCaption(QStringLiteral("www.example.org"));
    other->move(20, 70); // clear of the first link, which changes its size
    other->show();
    PaintCounter linkPaints(link);
    PaintCounter otherPaints(other);
    // Repaints reach the window on its next update request; once a probe widget of the same window has been
    // painted, every repaint asked for before it has been delivered too.
    auto settle = [](QWidget* probe, PaintCounter& probePaints) {
        // Lets a test claim that a widget was not repainted. A count of 0 read straight after the
        // change could only mean that the update had not been delivered yet.
        probePaints.Paints = 0;
        probe->update();
        QTRY_VERIFY(probePaints.Paints > 0);
    };
    settle(other, otherPaints);
    linkPaints.Paints = 0;
    otherPaints.Paints = 0;

    const QString longPrefix = QStringLiteral("abcdefghijklmnopqrstuvwxy");
    QCOMPARE(longPrefix.size(), 25);
    // The prefix has 25 characters and 20 are kept, so it ends at "t". The other link reads the
    // same cut text, although it was never given one.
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
    // Set through the link that does not show it: the value still arrives at `link`, while `other`
    // keeps its http address and is not painted.
    other->setCustomPrefix(QStringLiteral("x:"));
    QCOMPARE(link->CustomPrefix(), QStringLiteral("x:"));
    settle(link, linkPaints);
    QCOMPARE(otherPaints.Paints, 0);
    QCOMPARE(other->Address(), QStringLiteral("http://www.example.org"));
}

// Setting the same link type again keeps the visited mark, but setting the same caption clears it:
// the type setter acts only on a change, the caption setter does not compare. Alias and colour do
// not alter the address, so they leave the mark alone.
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

    THyperLink* link = makeLink([](THyperLink* l) {
        l->setLinkType(THyperLink::ltHttp);
        l->setCaption(QStringLiteral("example.org"));
    });
    QVERIFY(link);
    // The visit is made by a real click that the catcher accepts. The check after it makes sure
    // the mark was there before the change is tried.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(link->Visited());
    change(link);
    QCOMPARE(link->Visited(), visited);
}

// uic sets the properties of a promoted widget in the order the .ui file lists them, and string properties last;
// whatever the order, the loaded link must come out the same.
void tst_HyperLink::propertyOrderDoesNotMatter_data()
{
    // The numbers are positions in the setter list of the test: 0 type, 1 caption, 2 custom
    // prefix, 3 geometry, 4 hint, 5 visited. A row must name each of them once.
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
    THyperLink* link = makeLink([&](THyperLink* l) {
        for (int index : order)
            setters.at(index)(l);
    });
    QVERIFY(link);

    // The visited mark is not compared, since it does depend on the order: a caption set after it
    // clears it again.
    QCOMPARE(link->Address(), QStringLiteral("https://quobble/help"));
    QCOMPARE(link->pos(), QPoint(8, 30));
    const QFontMetrics metrics = linkMetrics();
    // The designed 250 x 40 gives way to the size of the text. Caption and prefix are measured as
    // one string, caption first, and the 10 extra pixels are the 4 before the text, the 2 between
    // its parts and 4 after it.
    QCOMPARE(link->size(),
             QSize(metrics.horizontalAdvance(QStringLiteral("quobble/helphttps://")) + 10, metrics.height() + 4));
    QCOMPARE(link->toolTip(), QStringLiteral("Read the manual"));
}

// The properties as a .ui file names them reach the link through uic, which sets the strings last.
void tst_HyperLink::loadedFromForm()
{
    QWidget form;
    form.setFont(testFont());
    Ui::LinkForm ui;
    ui.setupUi(&form);
    THyperLink* link = form.findChild<THyperLink*>(QStringLiteral("HyperLink1"));
    QVERIFY(link);
    // setupUi() only sets the properties. The call after it takes over the hint, fits the size and
    // fills the menu, so it must not come earlier.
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
    QCOMPARE(link->geometry(), QRect(8, 8, 120, linkMetrics().height() + 4));
    QCOMPARE(link->GetLinkMenu()->actions().size(), 1);
}

// A cancelling before-handler ends the activation: nothing opens, no visit is marked and neither
// later handler runs. An execute-handler that clears its flag replaces the opening, and the link
// still counts as visited, with result 33. Otherwise the desktop decides: success gives 42 and a
// visit, failure gives 31 and none. After a cancel the result column is not compared.
void tst_HyperLink::activation_data()
{
    QTest::addColumn<int>("before"); // -1 not assigned, 0 clears ExecuteIt, 1 leaves it
    QTest::addColumn<int>("execute"); // the same for OnExecute
    QTest::addColumn<bool>("desktopOpens");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("executeCalled");
    QTest::addColumn<bool>("visited");
    QTest::addColumn<bool>("afterCalled");
    QTest::addColumn<int>("reslt");

    QTest::newRow("no handlers") << -1 << -1 << true << true << false << true << true << 42;
    QTest::newRow("before lets it through") << 1 << -1 << true << true << false << true << true << 42;
    QTest::newRow("before cancels") << 0 << -1 << true << false << false << false << false << 0;
    QTest::newRow("before cancels, execute not asked") << 0 << 1 << true << false << false << false << false << 0;
    QTest::newRow("execute takes over") << -1 << 0 << true << false << true << true << true << 33;
    QTest::newRow("execute takes over a failing desktop") << 1 << 0 << false << false << true << true << true << 33;
    QTest::newRow("execute lets it through") << 1 << 1 << true << true << true << true << true << 42;
    QTest::newRow("shell succeeds") << -1 << -1 << true << true << false << true << true << 42;
    QTest::newRow("shell fails") << -1 << -1 << false << false << false << false << true << 31;
    QTest::newRow("shell fails after execute") << -1 << 1 << false << false << true << false << true << 31;
}

void tst_HyperLink::activation()
{
    QFETCH(int, before);
    QFETCH(int, execute);
    QFETCH(bool, desktopOpens);
    QFETCH(bool, opened);
    QFETCH(bool, executeCalled);
    QFETCH(bool, visited);
    QFETCH(bool, afterCalled);
    QFETCH(int, reslt);

    // Records the handlers in the order they run, so the test can tell that the after-event came
    // last.
    QStringList calls;
    int after = 0;
    THyperLink* link = makeLink([&](THyperLink* l) {
        l->setLinkType(THyperLink::ltHttp);
        l->setCaption(QStringLiteral("www.example.org"));
        // A value of -1 leaves the handler unassigned, which is a different case from one that is
        // assigned and lets the activation through.
        if (before >= 0)
            l->SetOnBeforeExecuted([&, l](THyperLink* Sender, bool& ExecuteIt) {
                QCOMPARE(Sender, l);
                QVERIFY(ExecuteIt);
                calls.append(QStringLiteral("before"));
                ExecuteIt = before == 1;
            });
        if (execute >= 0)
            l->SetOnExecute([&, l](THyperLink* Sender, bool& ExecuteIt) {
                QCOMPARE(Sender, l);
                QVERIFY(ExecuteIt);
                // The execute-handler runs before anything is opened; otherwise it could not take
                // the opening over.
                QVERIFY(FCatcher.Opened.isEmpty());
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
        // A registered handler without a usable slot: the desktop reports failure, no real program is started.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &FCatcher, "noSuchSlot");
        // The warning appears only if the desktop is reached, which a handler that cleared its
        // flag prevents. Announcing it in those rows would fail them, because Qt Test expects an
        // announced message to arrive.
        if (before != 0 && execute != 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("noSuchSlot"));
    }

    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));

    QCOMPARE(FCatcher.Opened.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(FCatcher.Opened.first(), QUrl(QStringLiteral("http://www.example.org")));
    QCOMPARE(link->Visited(), visited);
    QCOMPARE(calls.contains(QStringLiteral("execute")), executeCalled);
    QCOMPARE(calls.contains(QStringLiteral("after")), afterCalled);
    // The before-handler runs in each row that assigns it, including those where it cancels.
    QCOMPARE(calls.contains(QStringLiteral("before")), before >= 0);
    if (afterCalled) {
        QCOMPARE(calls.last(), QStringLiteral("after"));
        QCOMPARE(after, reslt);
    }
    QVERIFY(FMessages.isEmpty()); // failures travel through Reslt only
}

void tst_HyperLink::mailAddressKeepsSubject()
{
    THyperLink* link = makeLink([](THyperLink* l) {
        // No link type is set because a new link is already of the mail type.
        l->setAlias(QStringLiteral("Write to me"));
        l->setCaption(QStringLiteral("someone@example.org?subject=About Quobble"));
    });
    QVERIFY(link);
    QCOMPARE(link->Address(), QStringLiteral("mailto:someone@example.org?subject=About Quobble"));
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(FCatcher.Opened.size(), 1);
    const QUrl& url = FCatcher.Opened.first();
    QCOMPARE(url.scheme(), QStringLiteral("mailto"));
    QCOMPARE(url.path(), QStringLiteral("someone@example.org"));
    // The part after the question mark must arrive as a query and not as part of the mail address.
    // The blank is kept in Address() and becomes %20 only in the encoded form.
    QCOMPARE(url.query(QUrl::FullyDecoded), QStringLiteral("subject=About Quobble"));
    QCOMPARE(url.toEncoded(), QByteArray("mailto:someone@example.org?subject=About%20Quobble"));
}

void tst_HyperLink::longAddressOpensWhole()
{
    const QString caption = QStringLiteral("www.example.org/") + QString(5000 - 16, QLatin1Char('q'));
    QCOMPARE(caption.size(), 5000);
    THyperLink* link = makeLink([&](THyperLink* l) {
        l->setLinkType(THyperLink::ltHttp);
        l->setAlias(QStringLiteral("Long"));
        l->setCaption(caption);
    });
    QVERIFY(link);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(FCatcher.Opened.size(), 1);
    QCOMPARE(FCatcher.Opened.first().toString(), QStringLiteral("http://") + caption);
    QVERIFY(link->Visited());
}

void tst_HyperLink::rightClickPopsMenuLeftClickOpens()
{
    THyperLink* link = makeLink([](THyperLink* l) { l->setCaption(QStringLiteral("someone@example.org")); });
    QVERIFY(link);
    QMenu* menu = link->GetLinkMenu();

    const QPoint at(5, 4);
    QTest::mouseClick(link, Qt::RightButton, {}, at);
    // The menu may open only after control returns to the event loop, so the check is repeated
    // until it is visible. It must appear at the clicked point, in screen coordinates.
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->pos(), link->mapToGlobal(at));
    QVERIFY(FCatcher.Opened.isEmpty());
    QVERIFY(!link->Visited());
    // An open popup takes the mouse, so the left click could go to the menu and not to the link.
    menu->close();

    QTest::mouseClick(link, Qt::LeftButton, {}, at);
    QCOMPARE(FCatcher.Opened.size(), 1);
    QCOMPARE(FCatcher.Opened.first().toString(), QStringLiteral("mailto:someone@example.org"));
    QVERIFY(!menu->isVisible());

    // Other buttons do nothing.
    QTest::mouseClick(link, Qt::MiddleButton, {}, at);
    QCOMPARE(FCatcher.Opened.size(), 1);
    QVERIFY(!menu->isVisible());
}

// Through the window, as the windowing system delivers it: press, release, then a second press that Qt turns into
// a double-click, and its release.
void tst_HyperLink::doubleClickOpensOnce()
{
    int doubleClicks = 0;
    THyperLink* link = makeLink([&](THyperLink* l) {
        l->setLinkType(THyperLink::ltHttp);
        l->setCaption(QStringLiteral("www.example.org"));
        l->SetOnDblClick([&](THyperLink*) { ++doubleClicks; });
    });
    QVERIFY(link);
    // The events enter at the window, so Qt itself chooses the receiving widget and recognises the
    // double-click. Positions are therefore given in form coordinates.
    QTest::mouseDClick(FForm->windowHandle(), Qt::LeftButton, {}, link->mapTo(FForm.get(), QPoint(4, 4)));
    QCOMPARE(doubleClicks, 1);
    // The first press and release already opened the address. The second release, after the
    // double-click event, must not open it again.
    QCOMPARE(FCatcher.Opened.size(), 1);
}

void tst_HyperLink::releaseOutsideDoesNotOpen()
{
    THyperLink* link = makeLink([](THyperLink* l) {
        l->setLinkType(THyperLink::ltHttp);
        l->setCaption(QStringLiteral("www.example.org"));
    });
    QVERIFY(link);
    QWindow* window = FForm->windowHandle();
    const QPoint inside = link->mapTo(FForm.get(), QPoint(4, 4));
    // 20 pixels to the right of the link, still within the form, so the window goes on receiving
    // the mouse there.
    const QPoint outside = link->mapTo(FForm.get(), QPoint(link->width() + 20, 4));

    QTest::mousePress(window, Qt::LeftButton, {}, inside);
    // The widget that was pressed keeps the mouse until the release, so the link itself receives
    // this release and has to check the position.
    QTest::mouseMove(window, outside);
    QTest::mouseRelease(window, Qt::LeftButton, {}, outside);
    QVERIFY(FCatcher.Opened.isEmpty());
    QVERIFY(!link->Visited());

    // Leaving and coming back before the release is still a click.
    QTest::mousePress(window, Qt::LeftButton, {}, inside);
    QTest::mouseMove(window, outside);
    QTest::mouseMove(window, inside);
    QTest::mouseRelease(window, Qt::LeftButton, {}, inside);
    QCOMPARE(FCatcher.Opened.size(), 1);

    // A release without a press on the link is no click either.
    QTest::mousePress(window, Qt::LeftButton, {}, outside);
    QTest::mouseRelease(window, Qt::LeftButton, {}, inside);
    QCOMPARE(FCatcher.Opened.size(), 1);
}

void tst_HyperLink::disabledLinkDoesNotOpen()
{
    THyperLink* link = makeLink([](THyperLink* l) {
        l->setCaption(QStringLiteral("someone@example.org"));
        l->setEnabled(false);
    });
    QVERIFY(link);
    // Sent through the window, so the disabled state is met on the same way a real click takes.
    QTest::mouseClick(FForm->windowHandle(), Qt::LeftButton, {}, link->mapTo(FForm.get(), QPoint(4, 4)));
    QVERIFY(FCatcher.Opened.isEmpty());
}

void tst_HyperLink::menuItemCopiesAddress()
{
    THyperLink* link = makeLink([](THyperLink* l) {
        l->setLinkType(THyperLink::ltHttp);
        l->setAlias(QStringLiteral("Home Page"));
        l->setCaption(QStringLiteral("www.example.org/quobble"));
    });
    QVERIFY(link);
    const QList<QAction*> items = link->GetLinkMenu()->actions();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first()->text(), QStringLiteral("Copy Url to clipboard"));
    QVERIFY(items.first()->shortcut().isEmpty());

    // A known other text, so that the comparison below cannot pass on something left in the
    // clipboard earlier.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // Triggered without opening the menu; the item copies the full address with its prefix, not
    // the alias, and does not count as a visit.
    items.first()->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://www.example.org/quobble"));
    QVERIFY(FMessages.isEmpty());
    QVERIFY(FCatcher.Opened.isEmpty());
    QVERIFY(!link->Visited());
}

// Another program that takes the clipboard over the moment it changes: what reads back is not the address.
void tst_HyperLink::clipboardFailureShowsMessage()
{
    THyperLink* link = makeLink([](THyperLink* l) { l->setCaption(QStringLiteral("someone@example.org")); });
    QVERIFY(link);
    QClipboard* clipboard = QGuiApplication::clipboard();
    bool taken = false;
    const QMetaObject::Connection thief = connect(clipboard, &QClipboard::dataChanged, this, [&] {
        // Setting the text inside this handler raises the same signal again. Without the flag the
        // handler would call itself without end.
        if (taken)
            return;
        taken = true;
        clipboard->setText(QStringLiteral("someone else's"));
    });

    link->GetLinkMenu()->actions().first()->trigger();
    // The handler refers to a local variable of this test, so it must be gone before the test
    // returns and before cleanup() or a later test changes the clipboard.
    disconnect(thief);
    QVERIFY(taken);
    // Comparing the whole list also checks that the message came exactly once.
    QCOMPARE(FMessages, QStringList {QStringLiteral("Could not write to clipboard")});
    QVERIFY(!link->Visited());
    QVERIFY(FCatcher.Opened.isEmpty());
}

void tst_HyperLink::runTimeLink()
{
    THyperLink* link = makeLink(
        [](THyperLink* l) {
            l->setLinkType(THyperLink::ltHttp);
            l->setCaption(QStringLiteral("www.example.org"));
            l->setHint(QStringLiteral("never loaded"));
        },
        false);
    QVERIFY(link);
    QVERIFY(link->GetLinkMenu()->actions().isEmpty());

    QTest::mouseClick(link, Qt::RightButton, {}, QPoint(3, 3));
    // The menu may be opened through the event loop, so waiting events are handled first. Without
    // this the check could pass simply because it came too early.
    QCoreApplication::processEvents();
    QVERIFY(!link->GetLinkMenu()->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), nullptr);

    // No hint was loaded, so the address is the hint; it still sizes itself and opens.
    QCOMPARE(link->toolTip(), QStringLiteral("http://www.example.org"));
    QCOMPARE(link->width(), linkMetrics().horizontalAdvance(QStringLiteral("www.example.orghttp://")) + 10);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(FCatcher.Opened.size(), 1);
    QVERIFY(link->Visited());
}

void tst_HyperLink::aliasLinkSizesToAlias()
{
    THyperLink* link = makeLink([](THyperLink* l) {
        // Much larger than the text, so the size comparison proves that the link shrank to its
        // alias.
        l->setGeometry(10, 10, 300, 50);
        l->setLinkType(THyperLink::ltHttp);
        l->setAlias(QStringLiteral("Home Page"));
        l->setCaption(QStringLiteral("www.example.org"));
    });
    QVERIFY(link);
    const QFontMetrics metrics = linkMetrics();
    // 4 pixels on each side of the alias make the 8. There is no prefix and so no gap, which is
    // why this is 2 less than for a link that shows its address.
    const QSize expected(metrics.horizontalAdvance(QStringLiteral("Home Page")) + 8, metrics.height() + 4);
    QCOMPARE(link->size(), expected);

    const QImage image = grabImage(link);
    QCOMPARE(image.size(), expected);
    // The alias is drawn from the top: its underline lies above the four spare rows at the bottom.
    const int row = underlineRow(image, Blue);
    QVERIFY(row >= 0);
    QVERIFY2(row < metrics.height(), qPrintable(QString::number(row)));
    // The link is 4 rows taller than its text, and those rows lie below it. Blue pixels there
    // would mean that the text was centred or moved down.
    for (int y = metrics.height() + 1; y < image.height(); ++y)
        QVERIFY(columnsOf(image, y, Blue).isEmpty());
    // Only the alias is shown, not the address: one underline as wide as the alias (whose width Qt measures in
    // fractions of a pixel, so its end may fall on either side of the rounded width).
    const QList<QPair<int, int>> runs = runsOf(columnsOf(image, row, Blue));
    // A link that showed its address would have two runs, one under the prefix and one under the
    // caption.
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.first().first, 4);
    QVERIFY(qAbs(runs.first().second - (4 + metrics.horizontalAdvance(QStringLiteral("Home Page")))) <= 1);
}

// The underline runs under each text's whole width, so it shows where the prefix and the caption begin and end.
void tst_HyperLink::textStartsAtFourWithTwoPixelGap()
{
    THyperLink* link = makeLink([](THyperLink* l) {
        l->setLinkType(THyperLink::ltHttp);
        l->setCaption(QStringLiteral("www.example.org"));
    });
    QVERIFY(link);
    const QFontMetrics metrics = linkMetrics();
    // With a prefix 40 pixels wide, the first run would be columns 4 to 43 and the second would
    // start at 4 + 40 + 2 = 46.
    const int prefixWidth = metrics.horizontalAdvance(QStringLiteral("http://"));
    const int captionWidth = metrics.horizontalAdvance(QStringLiteral("www.example.org"));

    const QImage image = grabImage(link);
    const int row = underlineRow(image, Blue);
    QVERIFY(row >= 0);
    // Each text starts on a whole pixel; its end follows its fractional width.
    const QList<QPair<int, int>> runs = runsOf(columnsOf(image, row, Blue));
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs.at(0).first, 4);
    QVERIFY(qAbs(runs.at(0).second - (4 + prefixWidth)) <= 1);
    QCOMPARE(runs.at(1).first, 4 + prefixWidth + 2);
    QVERIFY(qAbs(runs.at(1).second - (4 + prefixWidth + 2 + captionWidth)) <= 1);
    // Nothing to the left of the text.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 4; ++x)
            QCOMPARE(image.pixelColor(x, y), FormColor);
}

void tst_HyperLink::longCaptionEndsInThreePeriods()
{
    const QString caption = QStringLiteral("www.example.org/a/rather/long/path");
    auto narrow = [](const QString& text) {
        // The text is captured by value because the returned function is used after this call has
        // ended.
        return [text](THyperLink* l) {
            // Without this the link would widen to its full text and nothing would be cut.
            l->setAutoSize(false);
            l->setGeometry(20, 20, 120, 20);
            l->setLinkType(THyperLink::ltHttp);
            l->setHint(QStringLiteral("My home page"));
            l->setCaption(text);
        };
    };
    THyperLink* link = makeLink(narrow(caption));
    QVERIFY(link);
    QCOMPARE(link->size(), QSize(120, 20));
    // The visible text is incomplete, so the hint gives the full address in place of "My home
    // page".
    QCOMPARE(link->toolTip(), QStringLiteral("http://") + caption);
    // Taken now, because the next makeLink() call destroys this link.
    const QImage drawn = grabImage(link);

    // What fits after the prefix, followed by "...", drawn by a link whose caption is exactly that.
    const QFontMetrics metrics = linkMetrics();
    // What is left for the caption after the 4 pixels at the start, the prefix and the gap of 2.
    // With a prefix of 40 pixels that would be 74.
    const int room = 120 - 4 - metrics.horizontalAdvance(QStringLiteral("http://")) - 2;
    QString cut = caption;
    while (!cut.isEmpty() && metrics.horizontalAdvance(cut + QStringLiteral("...")) > room)
        cut.chop(1);
    // Makes sure that the caption really was shortened and that enough of it remains to be worth
    // comparing.
    QVERIFY(cut.size() > 3 && cut.size() < caption.size());
    QVERIFY(makeLink(narrow(cut + QStringLiteral("..."))));
    // Looked up by name, since the call above only checked that a link came back. Equal pictures
    // show that the link cuts at the same character and adds three separate periods.
    QCOMPARE(drawn, grabImage(FForm->findChild<THyperLink*>(QStringLiteral("Link"))));

    // Qt's own eliding ends in the single character U+2026, which draws differently.
    QVERIFY(makeLink(narrow(metrics.elidedText(caption, Qt::ElideRight, room))));
    QVERIFY(drawn != grabImage(FForm->findChild<THyperLink*>(QStringLiteral("Link"))));
}

void tst_HyperLink::transparency_data()
{
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<QColor>("background");
    QTest::newRow("transparent shows the form") << true << FormColor;
    QTest::newRow("opaque fills with Color") << false << QColor(255, 255, 0);
}

void tst_HyperLink::transparency()
{
    QFETCH(bool, transparent);
    QFETCH(QColor, background);

    THyperLink* link = makeLink([&](THyperLink* l) {
        l->setCaption(QStringLiteral("someone@example.org"));
        // Set in both rows, so the transparent row also shows that the colour is ignored there.
        l->setColor(QColor(255, 255, 0));
        l->setTransparent(transparent);
    });
    QVERIFY(link);
    // The attribute tells Qt that the widget fills its whole area itself. On a transparent link it
    // would stop the form's background from being painted underneath.
    QCOMPARE(link->testAttribute(Qt::WA_OpaquePaintEvent), !transparent);
    // The whole form is grabbed, not the link, since a transparent link shows its parent's
    // background.
    const QImage form = grabImage(FForm.get());
    const QRect area = link->geometry();
    // The last rows hold no text; the corners and the space left of the text show the background.
    for (const QPoint& p : {area.bottomLeft(), area.bottomRight(), area.topLeft(), area.topLeft() + QPoint(2, 3)})
        QCOMPARE(form.pixelColor(p), background);
    // Outside the link the form is untouched.
    QCOMPARE(form.pixelColor(area.topLeft() - QPoint(1, 1)), FormColor);
    // bottomRight() is the last pixel inside the rectangle, so one further in both directions is
    // the first one outside.
    QCOMPARE(form.pixelColor(area.bottomRight() + QPoint(1, 1)), FormColor);
    // The text is drawn on top in the link colour either way.
    QVERIFY(underlineRow(form.copy(area), Blue) >= 0);
}

// A side follows the text only where the alignment leaves it free: top and bottom stretch the
// width, left and right the height, and client both. With auto-size off neither side changes.
void tst_HyperLink::autoSizeFollowsAlign_data()
{
    QTest::addColumn<THyperLink::TAlign>("align");
    QTest::addColumn<bool>("autoSize");
    QTest::addColumn<bool>("widthFollows");
    QTest::addColumn<bool>("heightFollows");
    QTest::newRow("none") << THyperLink::alNone << true << true << true;
    QTest::newRow("top") << THyperLink::alTop << true << false << true;
    QTest::newRow("bottom") << THyperLink::alBottom << true << false << true;
    QTest::newRow("left") << THyperLink::alLeft << true << true << false;
    QTest::newRow("right") << THyperLink::alRight << true << true << false;
    QTest::newRow("client") << THyperLink::alClient << true << false << false;
    QTest::newRow("auto-size off") << THyperLink::alNone << false << false << false;
}

void tst_HyperLink::autoSizeFollowsAlign()
{
    QFETCH(THyperLink::TAlign, align);
    QFETCH(bool, autoSize);
    QFETCH(bool, widthFollows);
    QFETCH(bool, heightFollows);

    const QSize designed(300, 50);
    THyperLink* link = makeLink([&](THyperLink* l) {
        l->resize(designed);
        l->setAlign(align);
        l->setAutoSize(autoSize);
        l->setLinkType(THyperLink::ltNews);
        l->setCaption(QStringLiteral("comp.lang.c++"));
    });
    QVERIFY(link);
    const QFontMetrics metrics = linkMetrics();
    const int W = metrics.horizontalAdvance(QStringLiteral("comp.lang.c++news:")) + 10;
    const int H = metrics.height();
    QCOMPARE(link->width(), widthFollows ? W : designed.width());
    QCOMPARE(link->height(), heightFollows ? H + 4 : designed.height());

    // A later resize does not outlast the next change: the link takes its text's size again.
    link->resize(designed + QSize(5, 5));
    // The same caption is enough to fit the link again, as this setter does not skip equal text. A
    // side that does not follow keeps the resized value, 305 wide or 55 high.
    link->setCaption(QStringLiteral("comp.lang.c++"));
    QCOMPARE(link->width(), widthFollows ? W : designed.width() + 5);
    QCOMPARE(link->height(), heightFollows ? H + 4 : designed.height() + 5);
}

// The form's own hint is used only if it is not empty and the visible text fits. In the other
// cases the hint is the full address, also when the part that was cut is the alias.
void tst_HyperLink::hint_data()
{
    QTest::addColumn<THyperLink::TLinkType>("type");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("designedHint");
    QTest::addColumn<bool>("autoSize");
    QTest::addColumn<QString>("hint");

    QTest::newRow("mail with alias and its own hint") << THyperLink::ltEmail << "Write to me"
                                                      << "someone@example.org"
                                                      << "Send me a note" << true << "Send me a note";
    QTest::newRow("web with alias and no hint") << THyperLink::ltHttp << "Home Page"
                                                << "www.example.org"
                                                << "" << true << "http://www.example.org";
    QTest::newRow("text fits, own hint") << THyperLink::ltHttp << ""
                                         << "www.example.org"
                                         << "Home" << true << "Home";
    QTest::newRow("text cut, own hint") << THyperLink::ltHttp << ""
                                        << "www.example.org/a/rather/long/path"
                                        << "Home" << false << "http://www.example.org/a/rather/long/path";
    QTest::newRow("alias cut, own hint") << THyperLink::ltHttp << "A rather long alias for a link"
                                         << "www.example.org"
                                         << "Home" << false << "http://www.example.org";
}

void tst_HyperLink::hint()
{
    QFETCH(THyperLink::TLinkType, type);
    QFETCH(QString, alias);
    QFETCH(QString, caption);
    QFETCH(QString, designedHint);
    QFETCH(bool, autoSize);
    QFETCH(QString, hint);

    THyperLink* link = makeLink([&](THyperLink* l) {
        l->setGeometry(10, 10, 100, 20);
        l->setAutoSize(autoSize);
        l->setLinkType(type);
        l->setAlias(alias);
        l->setHint(designedHint);
        l->setCaption(caption);
    });
    QVERIFY(link);
    QCOMPARE(link->toolTip(), hint);
    // Hint() returns the text in effect, which need not be the one passed to setHint().
    QCOMPARE(link->Hint(), hint);
}

// The hint the form gave is kept: it comes back whenever the text fits again.
void tst_HyperLink::hintFollowsLaterChanges()
{
    THyperLink* link = makeLink([](THyperLink* l) {
        l->setAutoSize(false);
        l->setGeometry(10, 10, 200, 20);
        l->setLinkType(THyperLink::ltHttp);
        l->setHint(QStringLiteral("Home"));
        l->setCaption(QStringLiteral("www.example.org"));
    });
    QVERIFY(link);
    QCOMPARE(link->toolTip(), QStringLiteral("Home"));
    // The text does not fit into 40 pixels, so the address takes over. Going back to 200 must
    // bring "Home" back without another call to setHint().
    link->resize(40, 20);
    QCOMPARE(link->toolTip(), QStringLiteral("http://www.example.org"));
    link->resize(200, 20);
    QCOMPARE(link->toolTip(), QStringLiteral("Home"));
    QFont large = testFont();
    large.setPixelSize(40);
    // A larger font cuts the text just as a narrower link does, so a font change has to lead to a
    // new choice of hint as well.
    link->setFont(large);
    QCOMPARE(link->toolTip(), QStringLiteral("http://www.example.org"));
    // The link grows until the text fits in the large font, so the hint returns although the font
    // stays as it is.
    link->setAutoSize(true);
    QCOMPARE(link->toolTip(), QStringLiteral("Home"));
}

void tst_HyperLink::showHintOffSuppressesTooltip()
{
    THyperLink* link = makeLink([](THyperLink* l) {
        l->setHint(QStringLiteral("Send me a note"));
        l->setCaption(QStringLiteral("someone@example.org"));
        l->setShowHint(false);
    });
    QVERIFY(link);
    // Built by hand, so the test does not have to rest the mouse and wait for the tooltip delay.
    QHelpEvent help(QEvent::ToolTip, QPoint(3, 3), link->mapToGlobal(QPoint(3, 3)));
    // The link must report the event as handled even though it shows nothing; an event left
    // unhandled would be passed on to the form.
    QVERIFY(QCoreApplication::sendEvent(link, &help));
    QVERIFY(!QToolTip::isVisible());

    link->setShowHint(true);
    QHelpEvent again(QEvent::ToolTip, QPoint(3, 3), link->mapToGlobal(QPoint(3, 3)));
    QCoreApplication::sendEvent(link, &again);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Send me a note"));
    // The tooltip belongs to the application and not to the link, so it would still be visible
    // when the next test starts.
    QToolTip::hideText();
}

void tst_HyperLink::handCursor()
{
    QWidget form;
    const THyperLink first(&form);
    const THyperLink second(&form);
    const QCursor cursor = first.cursor();
    QCOMPARE(cursor.shape(), Qt::BitmapCursor);
    QCOMPARE(cursor.hotSpot(), QPoint(12, 5));
    const QImage shape = cursor.bitmap().toImage().convertToFormat(QImage::Format_Mono);
    const QImage mask = cursor.mask().toImage().convertToFormat(QImage::Format_Mono);
    QCOMPARE(shape.size(), QSize(32, 32));
    QCOMPARE(mask.size(), QSize(32, 32));
    // Pixel for pixel the editable files in the source folder, as Qt's own XBM reader reads them.
    for (const auto& [image, file] : {std::pair {shape, "HANDPOINT.xbm"}, std::pair {mask, "HANDPOINT_mask.xbm"}}) {
        const QImage drawn(QStringLiteral(QUOBBLE_RESOURCES_DIR "/") + QLatin1String(file));
        QVERIFY2(!drawn.isNull(), file);
        // Both sides go to a colour format first. In one-bit images the same picture can be stored
        // with its two colour indexes swapped, and comparing those directly would report a
        // difference.
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32), drawn.convertToFormat(QImage::Format_RGB32));
    }
    // The hot spot is the fingertip's outline: drawn and opaque, with nothing above it.
    QCOMPARE(QColor(shape.pixel(12, 5)), QColor(Qt::black));
    QCOMPARE(QColor(mask.pixel(12, 5)), QColor(Qt::black));
    QCOMPARE(QColor(mask.pixel(12, 4)), QColor(Qt::white));
    // A hand, not a block: some of it is see-through, some of it white.
    int opaque = 0;
    int drawn = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // A comparison adds 1 or 0, so the two sums count the black pixels of mask and shape.
            opaque += QColor(mask.pixel(x, y)) == QColor(Qt::black);
            drawn += QColor(shape.pixel(x, y)) == QColor(Qt::black);
        }
    // The picture has 32 * 32 = 1024 pixels, so both an almost empty mask and a filled block fall
    // outside the range.
    QVERIFY(opaque > 150 && opaque < 600);
    // Fewer drawn than opaque pixels means that some opaque ones are not black, and these form the
    // white inside of the hand.
    QVERIFY(drawn > 50 && drawn < opaque);
    // Every link shows the same, built once.
    QCOMPARE(&HandPointCursor(), &HandPointCursor());
    QCOMPARE(second.cursor().hotSpot(), cursor.hotSpot());
    QCOMPARE(second.cursor().bitmap().toImage(), cursor.bitmap().toImage());
}

QTEST_MAIN(tst_HyperLink)
#include "tst_hyperlink.moc"
