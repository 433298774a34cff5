// SPDX-License-Identifier: Unlicense
// Where windows go: a stored place the person can still grab, the design place, and a window beside another.
#include "core/Placement.h"

#include <QRegion>
#include <QTest>
#include <algorithm>

class tst_Placement : public QObject
{
    Q_OBJECT

private slots:
    void openingPlace_data();
    void openingPlace();
    void placeBeside_data();
    void placeBeside();
};

namespace {

const QPoint Design(432, 343);
// The main window's frame: 167 x 97 inside, a caption bar 20 high and borders of 1 (openbox).
const QSize Frame(169, 118);
constexpr int Caption = 20;

} // namespace

void tst_Placement::openingPlace_data()
{
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QList<QRect>>("areas");
    QTest::addColumn<QPoint>("place");

    const QList<QRect> small {QRect(0, 0, 800, 600)};
    const QList<QRect> panelled {QRect(0, 30, 1280, 770)}; // a 30-pixel panel along the top
    const QList<QRect> twoScreens {QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)};
    QTest::newRow("as stored") << QPoint(100, 200) << small << QPoint(100, 200);
    QTest::newRow("at the bottom right corner, whole") << QPoint(631, 482) << small << QPoint(631, 482);
    // A place from which part of the window would be off the screen moves the least distance that shows it whole.
    QTest::newRow("partly off the left edge: right") << QPoint(-50, 200) << small << QPoint(0, 200);
    QTest::newRow("partly off the bottom, the caption on the screen: up")
        << QPoint(300, 560) << small << QPoint(300, 482);
    QTest::newRow("exactly 48 pixels of the caption on the right: left") << QPoint(752, 10) << small << QPoint(631, 10);
    QTest::newRow("off the right and the bottom: into the corner") << QPoint(700, 550) << small << QPoint(631, 482);
    // 1280 x 800 at a scale of 2 is 640 x 400: the place a run at scale 1 stored leaves the button below the edge.
    QTest::newRow("a place stored at scale 1, on a screen scaled to 640 x 400: up")
        << QPoint(432, 343) << QList<QRect> {QRect(0, 0, 640, 400)} << QPoint(432, 282);
    QTest::newRow("partly under a panel along the bottom: up")
        << QPoint(300, 700) << QList<QRect> {QRect(0, 0, 1280, 770)} << QPoint(300, 652);
    QTest::newRow("across two screens side by side: as it is") << QPoint(1200, 100) << twoScreens << QPoint(1200, 100);
    QTest::newRow("off the bottom of the smaller of two screens: up on it, not onto the other")
        << QPoint(1100, 750) << twoScreens << QPoint(1100, 682);
    QTest::newRow("47 pixels: out of reach") << QPoint(753, 10) << small << Design;
    QTest::newRow("1 pixel of the window left on the screen") << QPoint(790, 590) << small << Design;
    QTest::newRow("below the screen") << QPoint(300, 600) << small << Design;
    QTest::newRow("the caption half off the top") << QPoint(300, -10) << small << Design;
    QTest::newRow("the caption under a panel") << QPoint(300, 10) << panelled << Design;
    QTest::newRow("just below the panel") << QPoint(300, 30) << panelled << QPoint(300, 30);
    QTest::newRow("on the second screen") << QPoint(2000, 900) << twoScreens << QPoint(2000, 900);
    QTest::newRow("in the gap beside the smaller screen") << QPoint(300, 900) << twoScreens << Design;
    QTest::newRow("a number beyond any screen") << QPoint(2147483600, 2147483600) << small << Design;
    QTest::newRow("the least number there is") << QPoint(-2147483647 - 1, 0) << small << Design;
    // A scaled 800 x 600 screen is 400 x 300: the design place is off it, so the window comes as near it as it
    // fits.
    QTest::newRow("a small screen: as near the design place as fits")
        << QPoint(432, 343) << QList<QRect> {QRect(0, 0, 400, 300)} << QPoint(231, 182);
}

void tst_Placement::openingPlace()
{
    QFETCH(QPoint, stored);
    QFETCH(QList<QRect>, areas);
    QFETCH(QPoint, place);
    QCOMPARE(OpeningPlace(stored, Design, Frame, Caption, areas), place);
    QVERIFY(CanBeGrabbed(place, Frame.width(), Caption, areas));
    // Where one screen holds the whole window, it opens wholly on the screens.
    const bool fits = std::any_of(areas.begin(), areas.end(), [](const QRect& area) {
        return Frame.width() <= area.width() && Frame.height() <= area.height();
    });
    if (fits) {
        QRegion shown(QRect(place, Frame));
        for (const QRect& area : areas)
            shown -= area;
        QVERIFY(shown.isEmpty());
    }
}

void tst_Placement::placeBeside_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QSize>("preferred");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("place");
    const QSize dialog(520, 590);
    const QRect large(0, 0, 1280, 1024);
    QTest::newRow("room on the right") << QRect(432, 343, 169, 120) << dialog << large << QRect(609, 343, 520, 590);
    QTest::newRow("at the right edge: left")
        << QRect(1000, 100, 169, 120) << dialog << large << QRect(472, 100, 520, 590);
    QTest::newRow("low: raised onto the screen")
        << QRect(1000, 900, 169, 120) << dialog << large << QRect(472, 434, 520, 590);
    QTest::newRow("no room either side: below")
        << QRect(200, 100, 400, 100) << dialog << QRect(0, 0, 800, 1024) << QRect(200, 208, 520, 590);
    QTest::newRow("second screen") << QRect(1300, 50, 169, 120) << dialog << QRect(1280, 0, 1920, 1080)
                                   << QRect(1477, 50, 520, 590);
    // On 800 x 600 the window at its design place leaves 424 columns on its left: the dialog takes them, narrower.
    QTest::newRow("small screen: smaller, on the side with the most room")
        << QRect(432, 343, 169, 120) << dialog << QRect(0, 0, 800, 600) << QRect(0, 10, 424, 590);
    // 1280 x 800 at a scale of 2: above the window there is more room than on its left.
    QTest::newRow("a screen scaled to 640 x 400: no taller than the room")
        << QRect(432, 343, 169, 120) << dialog << QRect(0, 0, 640, 400) << QRect(120, 0, 520, 335);
    QTest::newRow("no room beside it at all: over it as little as can be")
        << QRect(100, 100, 300, 250) << QSize(520, 560) << QRect(0, 0, 400, 400) << QRect(0, 0, 400, 400);
}

void tst_Placement::placeBeside()
{
    QFETCH(QRect, anchor);
    QFETCH(QSize, preferred);
    QFETCH(QRect, screen);
    QFETCH(QRect, place);
    const QSize minimum(320, 300);
    const QRect got = PlaceBeside(anchor, preferred, minimum, screen, 8);
    QCOMPARE(got, place);
    QVERIFY2(screen.contains(got), "the window lies wholly on the screen");
    if (!got.intersects(anchor.adjusted(-8, -8, 8, 8)))
        return;
    // Over the anchor only when no side has room for the minimum size.
    QVERIFY(minimum.width() > screen.right() - anchor.right() - 8 && minimum.width() > anchor.left() - 8
            && minimum.height() > screen.bottom() - anchor.bottom() - 8 && minimum.height() > anchor.top() - 8);
}

QTEST_GUILESS_MAIN(tst_Placement)
#include "tst_placement.moc"
