// SPDX-License-Identifier: Unlicense
// The windows at a scale factor of 2: every part drawn with twice the pixels each way, nothing cut off.
#include "app/Main.h"
#include "controls/cls_HyperLink.h"
#include "core/Alarm.h"
#include "dialogs/About.h"
#include "dialogs/HelpMe.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

constexpr qreal Scale = 2;

using TPixelTest = std::function<bool(const QColor&)>;

// The smallest rectangle holding every pixel of area that passes the test; empty when none does.
QRect extentOf(const QImage& image, const QRect& area, const TPixelTest& passes)
{
    QRect extent;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (passes(image.pixelColor(x, y)))
                extent |= QRect(x, y, 1, 1);
        }
    }
    return extent;
}

// What the widget shows at scale 1: the same painting into an image of one pixel per logical pixel.
QImage atScaleOne(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    widget.render(&image);
    return image;
}

// What the widget shows on this screen: the window's own grab, in device pixels.
QImage atScaleTwo(QWidget& widget)
{
    return widget.grab().toImage();
}

QRect scaled(const QRect& logical, qreal factor)
{
    return QRect((QRectF(logical).topLeft() * factor).toPoint(), (QSizeF(logical.size()) * factor).toSize());
}

// Ink: anything clearly unlike the background it is drawn on.
TPixelTest inkOn(const QColor& background)
{
    return [background](const QColor& colour) {
        return qAbs(colour.red() - background.red()) + qAbs(colour.green() - background.green())
            + qAbs(colour.blue() - background.blue())
            > 96;
    };
}

// A size at scale 2 against twice the one at scale 1. Edges are rounded and antialiased separately at each scale, so a
// few pixels either way are allowed; a character lost at an edge (16 pixels at this size) is not.
bool aboutTwice(int atTwo, int atOne, int slack = 3)
{
    return atOne > 0 && qAbs(atTwo - 2 * atOne) <= slack;
}

QString describe(const QRect& atOne, const QRect& atTwo)
{
    return QStringLiteral("scale 1: %1 x %2 at %3,%4; scale 2: %5 x %6 at %7,%8")
        .arg(atOne.width())
        .arg(atOne.height())
        .arg(atOne.x())
        .arg(atOne.y())
        .arg(atTwo.width())
        .arg(atTwo.height())
        .arg(atTwo.x())
        .arg(atTwo.y());
}

// A main window, shown, its wasted share at the 50 % limit: one second waited out of two.
std::unique_ptr<TMainWindowFixture> atLimit()
{
    auto f = std::make_unique<TMainWindowFixture>();
    f->Tick();
    f->Press();
    f->Tick();
    f->Release();
    f->Form->show();
    return f;
}

} // namespace

class tst_HiDpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mainWindowGrabIsTwiceTheSize();
    void barColourRegionScales();
    void valueLabelTextsScale_data();
    void valueLabelTextsScale();
    void dialogTextsScaleUncut_data();
    void dialogTextsScaleUncut();
    void linkUnderlineIsCrisp();
};

void tst_HiDpi::initTestCase()
{
    QCOMPARE(qApp->devicePixelRatio(), Scale);
}

void tst_HiDpi::mainWindowGrabIsTwiceTheSize()
{
    const auto f = atLimit();
    QVERIFY(QTest::qWaitForWindowExposed(f->Form.get()));
    const QPixmap grab = f->Form->grab();
    QCOMPARE(grab.devicePixelRatio(), Scale);
    QCOMPARE(grab.size(), QSize(334, 194));
}

// The light-yellow part of the bar (the half the chunk has not reached) covers twice the pixels each way.
void tst_HiDpi::barColourRegionScales()
{
    const auto f = atLimit();
    QVERIFY(QTest::qWaitForWindowExposed(f->Form.get()));
    QCOMPARE(f->Form->BarColor(), AlarmColour());
    const QRect bar = f->Form->findChild<QProgressBar*>(QStringLiteral("ProgressBar"))->geometry();
    const auto lightYellow = [](const QColor& colour) {
        return colour.rgb() == AlarmColour().rgb();
    };

    const QRect atOne = extentOf(atScaleOne(*f->Form), bar, lightYellow);
    const QRect atTwo = extentOf(atScaleTwo(*f->Form), scaled(bar, Scale), lightYellow);
    const QString seen = describe(atOne, atTwo);
    // At scale 1 the yellow fills the right half of the bar inside its frame.
    QVERIFY2(atOne.width() >= bar.width() / 2 - 4 && atOne.height() >= bar.height() - 4, qPrintable(seen));
    // Fusion rounds the end of the chunk at each scale on its own: the yellow may start up to three pixels apart.
    QVERIFY2(aboutTwice(atTwo.width(), atOne.width(), 6), qPrintable(seen));
    QVERIFY2(aboutTwice(atTwo.height(), atOne.height()), qPrintable(seen));
    // The yellow reaches the bar's frame at both scales.
    QVERIFY2(qAbs(atTwo.right() - 2 * atOne.right()) <= 3, qPrintable(seen));
}

void tst_HiDpi::valueLabelTextsScale_data()
{
    QTest::addColumn<QString>("label");
    QTest::newRow("wasted time") << QStringLiteral("LabelWastedTime");
    QTest::newRow("total time") << QStringLiteral("LabelTotalTime");
    QTest::newRow("percentage") << QStringLiteral("LabelPercent");
}

// The text is drawn from a font twice the size, not cut at the label's edge: its ink is twice as wide and high.
void tst_HiDpi::valueLabelTextsScale()
{
    QFETCH(QString, label);
    const auto f = atLimit();
    QVERIFY(QTest::qWaitForWindowExposed(f->Form.get()));
    const QRect box = f->Form->findChild<QLabel*>(label)->geometry();
    const TPixelTest ink = inkOn(f->Form->palette().color(QPalette::Window));

    const QRect atOne = extentOf(atScaleOne(*f->Form), box, ink);
    const QRect atTwo = extentOf(atScaleTwo(*f->Form), scaled(box, Scale), ink);
    const QString seen = describe(atOne, atTwo);
    QVERIFY2(atOne.width() >= 20, qPrintable(seen));
    QVERIFY2(aboutTwice(atTwo.width(), atOne.width()), qPrintable(seen));
    QVERIFY2(aboutTwice(atTwo.height(), atOne.height()), qPrintable(seen));
}

void tst_HiDpi::dialogTextsScaleUncut_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("About") << QStringLiteral("About");
    QTest::newRow("Help!") << QStringLiteral("Help!");
}

// Every label of the dialog, wrapped or not, draws the same lines at twice the size: a line that lost a word to
// the next one, or a last line pushed out of its box, shows as ink that is not twice the scale-1 ink.
void tst_HiDpi::dialogTextsScaleUncut()
{
    QFETCH(QString, dialog);
    std::unique_ptr<QDialog> box;
    if (dialog == QStringLiteral("About"))
        box = std::make_unique<TAboutBox>();
    else
        box = std::make_unique<TFormHelpMe>();
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));

    const QPixmap grab = box->grab();
    QCOMPARE(grab.devicePixelRatio(), Scale);
    QCOMPARE(grab.size(), box->size() * 2);

    const QImage one = atScaleOne(*box);
    const QImage two = atScaleTwo(*box);
    const TPixelTest ink = inkOn(box->palette().color(QPalette::Window));
    const QList<QLabel*> labels = box->findChildren<QLabel*>();
    QVERIFY(!labels.isEmpty());
    for (QLabel* label : labels) {
        if (label->text().isEmpty())
            continue;
        // Every label lies wholly inside the dialog.
        const QRect logical(label->mapTo(box.get(), QPoint(0, 0)), label->size());
        QVERIFY2(box->rect().contains(logical), qPrintable(label->objectName()));
        const QRect atOne = extentOf(one, logical, ink);
        const QRect atTwo = extentOf(two, scaled(logical, Scale), ink);
        const QString seen = label->objectName() + QStringLiteral(": ") + describe(atOne, atTwo);
        QVERIFY2(aboutTwice(atTwo.width(), atOne.width()), qPrintable(seen));
        QVERIFY2(aboutTwice(atTwo.height(), atOne.height()), qPrintable(seen));
    }
}

// The link's underline is a solid line in the link colour, twice as thick as at scale 1, not a blurred one.
void tst_HiDpi::linkUnderlineIsCrisp()
{
    TAboutBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto* link = box.findChild<THyperLink*>(QStringLiteral("HyperLink1"));
    QVERIFY(link);
    const QRgb linkColour = link->LinkColor().rgb();

    // Rows where the link colour runs across most of the text: the underline.
    const auto underlineRows = [&](const QImage& image, qreal factor) {
        const QRect area = scaled(QRect(link->mapTo(&box, QPoint(0, 0)), link->size()), factor);
        const QRect text = extentOf(image, area, [&](const QColor& colour) { return colour.rgb() == linkColour; });
        QList<int> rows;
        for (int y = text.top(); y <= text.bottom(); ++y) {
            int solid = 0;
            for (int x = text.left(); x <= text.right(); ++x)
                solid += image.pixel(x, y) == linkColour ? 1 : 0;
            if (solid >= text.width() * 9 / 10)
                rows.append(y);
        }
        return rows;
    };
    const QList<int> atOne = underlineRows(atScaleOne(box), 1);
    const QList<int> atTwo = underlineRows(atScaleTwo(box), Scale);
    QVERIFY2(!atOne.isEmpty(), "no underline at scale 1");
    QCOMPARE(atTwo.size(), 2 * atOne.size());
    // One band of adjacent rows, not a smear spread over several.
    QCOMPARE(atTwo.last() - atTwo.first() + 1, atTwo.size());
}

int main(int argc, char* argv[])
{
    // The scale factor is read once, when the application object is made.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    QTEST_DISABLE_KEYPAD_NAVIGATION
    tst_HiDpi test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hidpi.moc"
