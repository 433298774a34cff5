// SPDX-License-Identifier: Unlicense
// The link control as it is drawn: text, underline, background, size, hint and cursor.
#include "TestPaths.h"
#include "controls/cls_HyperLink.h"
#include "support/LinkFixture.h"

#include <QApplication>
#include <QTest>
#include <QToolTip>
#include <memory>
#include <utility>

class tst_LinkPaint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aliasLinkSizesToAlias();
    void textStartsAtFourWithTwoPixelGap();
    void longCaptionEndsInThreePeriods();
    void longAliasIsClippedWithoutEllipsis();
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
    std::unique_ptr<TLinkFixture> F;
};

void tst_LinkPaint::init()
{
    F = std::make_unique<TLinkFixture>();
}

void tst_LinkPaint::cleanup()
{
    F.reset();
}

void tst_LinkPaint::aliasLinkSizesToAlias()
{
    THyperLink* link = F->Make([](THyperLink* l) {
        l->setGeometry(10, 10, 300, 50);
        l->setLinkType(THyperLink::ltHttp);
        l->setAlias(QStringLiteral("Home Page"));
        l->setCaption(QStringLiteral("www.example.org"));
    });
    QVERIFY(link);
    const QFontMetrics metrics = TLinkFixture::LinkMetrics();
    const QSize expected(metrics.horizontalAdvance(QStringLiteral("Home Page")) + 8, metrics.height() + 4);
    QCOMPARE(link->size(), expected);

    const QImage image = grabImage(link);
    QCOMPARE(image.size(), expected);
    // The alias is drawn from the top: its underline lies above the four spare rows at the bottom.
    const int row = underlineRow(image, TLinkFixture::Blue);
    QVERIFY(row >= 0);
    QVERIFY2(row < metrics.height(), qPrintable(QString::number(row)));
    for (int y = metrics.height() + 1; y < image.height(); ++y)
        QVERIFY(columnsOf(image, y, TLinkFixture::Blue).isEmpty());
    // Only the alias is shown, not the address: one underline as wide as the alias (whose width Qt measures in
    // fractions of a pixel, so its end may fall on either side of the rounded width).
    const QList<QPair<int, int>> runs = runsOf(columnsOf(image, row, TLinkFixture::Blue));
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.first().first, 4);
    QVERIFY(qAbs(runs.first().second - (4 + metrics.horizontalAdvance(QStringLiteral("Home Page")))) <= 1);
}

// The underline runs under each text's whole width, so it shows where the prefix and the caption begin and end.
void tst_LinkPaint::textStartsAtFourWithTwoPixelGap()
{
    THyperLink* link = F->Make([](THyperLink* l) {
        l->setLinkType(THyperLink::ltHttp);
        l->setCaption(QStringLiteral("www.example.org"));
    });
    QVERIFY(link);
    const QFontMetrics metrics = TLinkFixture::LinkMetrics();
    const int prefixWidth = metrics.horizontalAdvance(QStringLiteral("http://"));
    const int captionWidth = metrics.horizontalAdvance(QStringLiteral("www.example.org"));

    const QImage image = grabImage(link);
    const int row = underlineRow(image, TLinkFixture::Blue);
    QVERIFY(row >= 0);
    // Each text starts on a whole pixel; its end follows its fractional width.
    const QList<QPair<int, int>> runs = runsOf(columnsOf(image, row, TLinkFixture::Blue));
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs.at(0).first, 4);
    QVERIFY(qAbs(runs.at(0).second - (4 + prefixWidth)) <= 1);
    QCOMPARE(runs.at(1).first, 4 + prefixWidth + 2);
    QVERIFY(qAbs(runs.at(1).second - (4 + prefixWidth + 2 + captionWidth)) <= 1);
    // Nothing to the left of the text.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 4; ++x)
            QCOMPARE(image.pixelColor(x, y), TLinkFixture::FormColor);
}

void tst_LinkPaint::longCaptionEndsInThreePeriods()
{
    const QString caption = QStringLiteral("www.example.org/a/rather/long/path");
    auto narrow = [](const QString& text) {
        return [text](THyperLink* l) {
            l->setAutoSize(false);
            l->setGeometry(20, 20, 120, 20);
            l->setLinkType(THyperLink::ltHttp);
            l->setHint(QStringLiteral("My home page"));
            l->setCaption(text);
        };
    };
    THyperLink* link = F->Make(narrow(caption));
    QVERIFY(link);
    QCOMPARE(link->size(), QSize(120, 20));
    QCOMPARE(link->toolTip(), QStringLiteral("http://") + caption);
    const QImage drawn = grabImage(link);

    // What fits after the prefix, followed by "...", drawn by a link whose caption is exactly that.
    const QFontMetrics metrics = TLinkFixture::LinkMetrics();
    const int room = 120 - 4 - metrics.horizontalAdvance(QStringLiteral("http://")) - 2;
    QString cut = caption;
    while (!cut.isEmpty() && metrics.horizontalAdvance(cut + QStringLiteral("...")) > room)
        cut.chop(1);
    QVERIFY(cut.size() > 3 && cut.size() < caption.size());
    QVERIFY(F->Make(narrow(cut + QStringLiteral("..."))));
    QCOMPARE(drawn, grabImage(F->Form->findChild<THyperLink*>(QStringLiteral("Link"))));

    // Qt's own eliding ends in the single character U+2026, which draws differently.
    QVERIFY(F->Make(narrow(metrics.elidedText(caption, Qt::ElideRight, room))));
    QVERIFY(drawn != grabImage(F->Form->findChild<THyperLink*>(QStringLiteral("Link"))));
}

// An alias wider than its box is cut at the edge, mid-letter if need be, with no "..." of its own: what shows is
// exactly the left part of the whole alias.
void tst_LinkPaint::longAliasIsClippedWithoutEllipsis()
{
    const QString alias = QStringLiteral("A rather long alias for a link");
    const auto withWidth = [&](int width) {
        return [&alias, width](THyperLink* l) {
            l->setAutoSize(false);
            l->setGeometry(20, 20, width, 20);
            l->setAlias(alias);
            l->setCaption(QStringLiteral("someone@example.org"));
        };
    };
    const int whole = TLinkFixture::LinkMetrics().horizontalAdvance(alias) + 8;
    const int narrow = whole / 2 + 3;
    QVERIFY(F->Make(withWidth(whole)));
    const QImage wide = grabImage(F->Form->findChild<THyperLink*>(QStringLiteral("Link")));
    QVERIFY(F->Make(withWidth(narrow)));
    const QImage cut = grabImage(F->Form->findChild<THyperLink*>(QStringLiteral("Link")));
    QCOMPARE(cut.size(), QSize(narrow, 20));
    QCOMPARE(cut, wide.copy(0, 0, narrow, 20));
}

void tst_LinkPaint::transparency_data()
{
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<QColor>("background");
    QTest::newRow("transparent shows the form") << true << TLinkFixture::FormColor;
    QTest::newRow("opaque fills with Color") << false << QColor(255, 255, 0);
}

void tst_LinkPaint::transparency()
{
    QFETCH(bool, transparent);
    QFETCH(QColor, background);

    THyperLink* link = F->Make([&](THyperLink* l) {
        l->setCaption(QStringLiteral("someone@example.org"));
        l->setColor(QColor(255, 255, 0));
        l->setTransparent(transparent);
    });
    QVERIFY(link);
    QCOMPARE(link->testAttribute(Qt::WA_OpaquePaintEvent), !transparent);
    const QImage form = grabImage(F->Form.get());
    const QRect area = link->geometry();
    // The last rows hold no text; the corners and the space left of the text show the background.
    for (const QPoint& p : {area.bottomLeft(), area.bottomRight(), area.topLeft(), area.topLeft() + QPoint(2, 3)})
        QCOMPARE(form.pixelColor(p), background);
    // Outside the link the form is untouched.
    QCOMPARE(form.pixelColor(area.topLeft() - QPoint(1, 1)), TLinkFixture::FormColor);
    QCOMPARE(form.pixelColor(area.bottomRight() + QPoint(1, 1)), TLinkFixture::FormColor);
    // The text is drawn on top in the link colour either way.
    QVERIFY(underlineRow(form.copy(area), TLinkFixture::Blue) >= 0);
}

void tst_LinkPaint::autoSizeFollowsAlign_data()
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

void tst_LinkPaint::autoSizeFollowsAlign()
{
    QFETCH(THyperLink::TAlign, align);
    QFETCH(bool, autoSize);
    QFETCH(bool, widthFollows);
    QFETCH(bool, heightFollows);

    const QSize designed(300, 50);
    THyperLink* link = F->Make([&](THyperLink* l) {
        l->resize(designed);
        l->setAlign(align);
        l->setAutoSize(autoSize);
        l->setLinkType(THyperLink::ltNews);
        l->setCaption(QStringLiteral("comp.lang.c++"));
    });
    QVERIFY(link);
    const QFontMetrics metrics = TLinkFixture::LinkMetrics();
    const int W = metrics.horizontalAdvance(QStringLiteral("comp.lang.c++news:")) + 10;
    const int H = metrics.height();
    QCOMPARE(link->width(), widthFollows ? W : designed.width());
    QCOMPARE(link->height(), heightFollows ? H + 4 : designed.height());

    // A later resize does not outlast the next change: the link takes its text's size again.
    link->resize(designed + QSize(5, 5));
    link->setCaption(QStringLiteral("comp.lang.c++"));
    QCOMPARE(link->width(), widthFollows ? W : designed.width() + 5);
    QCOMPARE(link->height(), heightFollows ? H + 4 : designed.height() + 5);
}

void tst_LinkPaint::hint_data()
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

void tst_LinkPaint::hint()
{
    QFETCH(THyperLink::TLinkType, type);
    QFETCH(QString, alias);
    QFETCH(QString, caption);
    QFETCH(QString, designedHint);
    QFETCH(bool, autoSize);
    QFETCH(QString, hint);

    THyperLink* link = F->Make([&](THyperLink* l) {
        l->setGeometry(10, 10, 100, 20);
        l->setAutoSize(autoSize);
        l->setLinkType(type);
        l->setAlias(alias);
        l->setHint(designedHint);
        l->setCaption(caption);
    });
    QVERIFY(link);
    QCOMPARE(link->toolTip(), hint);
    QCOMPARE(link->Hint(), hint);
}

// The hint the form gave is kept: it comes back whenever the text fits again.
void tst_LinkPaint::hintFollowsLaterChanges()
{
    THyperLink* link = F->Make([](THyperLink* l) {
        l->setAutoSize(false);
        l->setGeometry(10, 10, 200, 20);
        l->setLinkType(THyperLink::ltHttp);
        l->setHint(QStringLiteral("Home"));
        l->setCaption(QStringLiteral("www.example.org"));
    });
    QVERIFY(link);
    QCOMPARE(link->toolTip(), QStringLiteral("Home"));
    link->resize(40, 20);
    QCOMPARE(link->toolTip(), QStringLiteral("http://www.example.org"));
    link->resize(200, 20);
    QCOMPARE(link->toolTip(), QStringLiteral("Home"));
    QFont large = TLinkFixture::TestFont();
    large.setPixelSize(40);
    link->setFont(large);
    QCOMPARE(link->toolTip(), QStringLiteral("http://www.example.org"));
    link->setAutoSize(true);
    QCOMPARE(link->toolTip(), QStringLiteral("Home"));
}

void tst_LinkPaint::showHintOffSuppressesTooltip()
{
    THyperLink* link = F->Make([](THyperLink* l) {
        l->setHint(QStringLiteral("Send me a note"));
        l->setCaption(QStringLiteral("someone@example.org"));
        l->setShowHint(false);
    });
    QVERIFY(link);
    QHelpEvent help(QEvent::ToolTip, QPoint(3, 3), link->mapToGlobal(QPoint(3, 3)));
    QVERIFY(QCoreApplication::sendEvent(link, &help));
    QVERIFY(!QToolTip::isVisible());

    link->setShowHint(true);
    QHelpEvent again(QEvent::ToolTip, QPoint(3, 3), link->mapToGlobal(QPoint(3, 3)));
    QCoreApplication::sendEvent(link, &again);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Send me a note"));
    QToolTip::hideText();
}

void tst_LinkPaint::handCursor()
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
            opaque += QColor(mask.pixel(x, y)) == QColor(Qt::black);
            drawn += QColor(shape.pixel(x, y)) == QColor(Qt::black);
        }
    QVERIFY(opaque > 150 && opaque < 600);
    QVERIFY(drawn > 50 && drawn < opaque);
    // Every link shows the same, built once.
    QCOMPARE(&HandPointCursor(), &HandPointCursor());
    QCOMPARE(second.cursor().hotSpot(), cursor.hotSpot());
    QCOMPARE(second.cursor().bitmap().toImage(), cursor.bitmap().toImage());
}

QTEST_MAIN(tst_LinkPaint)
#include "tst_linkpaint.moc"
