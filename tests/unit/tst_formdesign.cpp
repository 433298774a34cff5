// SPDX-License-Identifier: Unlicense
// The main window as designed: its kind, size, place and focus, each label's text, place, font and colour, the
// real timer, and a close that ends the program.
#include "app/Main.h"
#include "support/MainWindowFixture.h"
#include "support/UserFolders.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Checks the main window's look and lifetime against fixed numbers, which a change of layout, font
// or colour must change here too. Three of the tests build their window through TMainWindowFixture
// and read properties, or drawn pixels, from it. The timer test makes its own session and form
// instead, so that real seconds pass. The label table and its test are joined by the row names,
// which are the object names the test searches for.
class tst_FormDesign : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void designBeforeFirstTick();
    void labels_data();
    void labels();
    void realTimerTicks();
    void closingTheWindowQuits();

private:
    // For the window made without the fixture, whose real timer runs.
    TUserFolders FFolders;
};

void tst_FormDesign::initTestCase()
{
    // A failure here makes Qt Test skip all the other tests.
    QVERIFY(FFolders.IsValid());
    // Without this the name would be that of the test executable.
    QApplication::setApplicationName(QStringLiteral("Quobble"));
}

void tst_FormDesign::designBeforeFirstTick()
{
    TMainWindowFixture f;
    TFormMain& form = *f.Form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Quobble"));
    QCOMPARE(f.Bar->value(), 0);
    QCOMPARE(f.Bar->minimum(), 0);
    QCOMPARE(f.Bar->maximum(), 100);
    QCOMPARE(f.Button->text(), QStringLiteral("Click Me"));
    QCOMPARE(f.Button->toolTip(),
             QStringLiteral("Click this button and hold the mouse button when you start wasting your time"));
    QCOMPARE(f.Button->geometry(), QRect(4, 48, 157, 45));
    QCOMPARE(f.Bar->geometry(), QRect(104, 33, 57, 9));

    // Qt::Tool is several bits and testFlag wants them all, so a plain window or dialog fails
    // here.
    QVERIFY(form.windowFlags().testFlag(Qt::Tool));
    QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(form.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    QVERIFY(form.testAttribute(Qt::WA_QuitOnClose));
    QCOMPARE(form.size(), QSize(167, 97));
    // Equal limits mean the window cannot be resized.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    // Read before show(), since a window manager may move a window it maps.
    QCOMPARE(form.pos(), QPoint(432, 343));

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // There is no focus widget while no window is active, and activation can take some turns of
    // the event loop, hence the retrying comparison.
    QApplication::setActiveWindow(&form);
    QTRY_COMPARE(QApplication::focusWidget(), f.Button);
    QCOMPARE(f.Form->BarColor(), form.palette().color(QPalette::Button));

    QCOMPARE(form.font().pixelSize(), 11);
    // family() gives the name asked for, not the font found, so this passes where the font is not
    // installed.
    QCOMPARE(form.font().family(), QStringLiteral("MS Sans Serif"));
}

void tst_FormDesign::labels_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("colour"); // invalid: the palette's text colour

    const QString sans = QStringLiteral("MS Sans Serif");
    const QString mono = QStringLiteral("Courier New");
    // The three captions end at the same x: 24 + 37, 37 + 24 and 6 + 55 are all 61.
    QTest::newRow("Label1") << "Wasted" << QRect(24, 4, 37, 13) << sans << 11 << false << QColor();
    QTest::newRow("Label2") << "Total" << QRect(37, 16, 24, 13) << sans << 11 << false << QColor();
    QTest::newRow("Label3") << "Percentage" << QRect(6, 28, 55, 13) << sans << 11 << false << QColor();
    QTest::newRow("LabelWastedTime") << "00h 00m 00s" << QRect(72, 4, 88, 16) << mono << 13 << true
                                     << QColor(0, 0, 255);
    QTest::newRow("LabelTotalTime") << "00h 00m 00s" << QRect(72, 16, 88, 16) << mono << 13 << true
                                    << QColor(255, 0, 0);
    // Sized to its text: "00%" may need a little more than its designed 24 pixels.
    QTest::newRow("LabelPercent") << "00%" << QRect(72, 28, 0, 16) << mono << 13 << true << QColor(0, 0, 0);
}

// Each label's text, place, font and colour; the colour as it is really drawn.
void tst_FormDesign::labels()
{
    QFETCH(QString, text);
    QFETCH(QRect, place);
    QFETCH(QString, family);
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    QFETCH(QColor, colour);

    TMainWindowFixture f(true);
    QVERIFY(f.Exposed);
    // A renamed label gives null here and fails at the next line.
    auto* label = f.Form->findChild<QLabel*>(QLatin1String(QTest::currentDataTag()));
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->pos(), place.topLeft());
    QCOMPARE(label->height(), place.height());
    // A width of 0 in the row leaves the width unchecked.
    if (place.width() > 0)
        QCOMPARE(label->width(), place.width());
    QCOMPARE(label->font().family(), family);
    QCOMPARE(label->font().pixelSize(), pixels);
    QCOMPARE(label->font().bold(), bold);

    const QColor expected = colour.isValid() ? colour : f.Form->palette().color(QPalette::WindowText);
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Each channel may be off by 40: for blue (0, 0, 255), a pixel of (40, 40, 215) counts and one
    // of (41, 0, 255) does not.
    const auto near = [&](const QColor& seen) {
        return qAbs(seen.red() - expected.red()) <= 40 && qAbs(seen.green() - expected.green()) <= 40
            && qAbs(seen.blue() - expected.blue()) <= 40;
    };
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            inked += near(image.pixelColor(x, y)) ? 1 : 0;
    }
    // The cores of the strokes carry the colour itself, give or take the edge smoothing; a few would be chance.
    QVERIFY2(inked >= 20, qPrintable(QStringLiteral("%1 pixels of %2").arg(inked).arg(expected.name())));
}

void tst_FormDesign::realTimerTicks()
{
    // Declared before the form that is given it, so it is destroyed after it.
    TWaitingSession session;
    TFormMain form(session);
    session.Start();
    auto* timer = session.findChild<QTimer*>(QStringLiteral("Timer"));
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000);
    // A coarse timer may be off by 5 %, which is 50 ms in each second.
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);
    // The wait runs the event loop, without which the timer could not fire, and polls often enough
    // to see 1 before the next tick makes it 2.
    QTRY_COMPARE_WITH_TIMEOUT(session.TotalSeconds(), 1, 2500);
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("LabelTotalTime"))->text(), FormatDuration(1));
}

// A tool window does not end the application by itself when closed; this one must.
void tst_FormDesign::closingTheWindowQuits()
{
    TMainWindowFixture f;
    f.Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.Form.get()));
    bool timedOut = false;
    // Runs once exec() has started: a quit asked for before that would have no effect.
    QTimer::singleShot(0, f.Form.get(), [&] { f.Form->close(); });
    // The way out if the close does not quit, where exec() would otherwise never return; the flag
    // tells the two endings apart.
    QTimer::singleShot(5000, qApp, [&] {
        timedOut = true;
        QApplication::quit();
    });
    QApplication::exec();
    QVERIFY2(!timedOut, "the event loop went on after the main window closed");
    QVERIFY(f.Form->isHidden());
}

// Widgets need the QApplication this macro makes.
QTEST_MAIN(tst_FormDesign)
#include "tst_formdesign.moc"
