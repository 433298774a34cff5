// SPDX-License-Identifier: Unlicense
// What a screen reader and a person on a dark or high-contrast desktop get from the windows: the values read on
// demand, what each of them is, the button's caption, the bar's value and alarm; every value and link readable on
// the face it is drawn on, and the design's own colours where the face is light.
#include "controls/cls_HyperLink.h"
#include "core/Contrast.h"
#include "dialogs/About.h"
#include "support/MainWindowFixture.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QPalette>
#include <QTest>

class tst_Accessibility : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void valuesReadOnDemand();
    void buttonNameFollowsCaption();
    void barValueAndAlarm();
    void focusFrameShows();
    void contrastRatio_data();
    void contrastRatio();
    void readableOnEveryFace_data();
    void readableOnEveryFace();
    void followsPaletteChange();
};

namespace {

QAccessibleInterface* accessible(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

QPalette paletteWith(const QColor& face, const QColor& text)
{
    QPalette palette(QApplication::palette());
    for (const auto role : {QPalette::Window, QPalette::Button, QPalette::Base})
        palette.setColor(role, face);
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, text);
    return palette;
}

// The highest contrast any pixel of the image has with the face: the core of the strokes, which carry the colour
// the text was drawn in.
double inkContrast(const QImage& image, const QColor& face)
{
    double best = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, ContrastRatio(image.pixelColor(x, y), face));
    }
    return best;
}

bool holdsColour(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                return true;
        }
    }
    return false;
}

} // namespace

void tst_Accessibility::cleanup()
{
    QApplication::setPalette(QPalette());
}

// Each value label says its value as its name, and what it is through the caption label beside it.
void tst_Accessibility::valuesReadOnDemand()
{
    TMainWindowFixture f(true);
    QVERIFY(f.Exposed);
    f.Spend(3, 62);
    const struct
    {
        const char* value;
        const char* caption;
        QString reads;
        QString is;
    } rows[] = {
        {"LabelWastedTime", "Label1", QStringLiteral("00h 00m 03s"), QStringLiteral("Wasted")},
        {"LabelTotalTime", "Label2", QStringLiteral("00h 01m 05s"), QStringLiteral("Total")},
        {"LabelPercent", "Label3", QStringLiteral("04%"), QStringLiteral("Percentage")},
    };
    for (const auto& row : rows) {
        QAccessibleInterface* label = accessible(f.Form->findChild<QLabel*>(QLatin1String(row.value)));
        QVERIFY(label);
        QCOMPARE(label->role(), QAccessible::StaticText);
        QCOMPARE(label->text(QAccessible::Name), row.reads);
        QVERIFY2(!label->text(QAccessible::Description).isEmpty(), row.value);
        const auto labelledBy = label->relations(QAccessible::Label);
        QCOMPARE(labelledBy.size(), 1);
        QCOMPARE(labelledBy.first().first->text(QAccessible::Name), row.is);
        QCOMPARE(labelledBy.first().first->object()->objectName(), QLatin1String(row.caption));
    }
    // A second later the total reads the new second.
    f.Tick();
    QCOMPARE(accessible(f.Form->findChild<QLabel*>(QStringLiteral("LabelTotalTime")))->text(QAccessible::Name),
             QStringLiteral("00h 01m 06s"));
}

void tst_Accessibility::buttonNameFollowsCaption()
{
    TMainWindowFixture f(true);
    QAccessibleInterface* button = accessible(f.Button);
    QCOMPARE(button->role(), QAccessible::Button);
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Click Me"));
    QVERIFY(button->state().focusable);
    f.Press();
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("I am wasting my time"));
    f.Release();
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Click Me"));
    QVERIFY(!button->text(QAccessible::Description).isEmpty());
}

void tst_Accessibility::barValueAndAlarm()
{
    TMainWindowFixture f(true);
    QAccessibleInterface* bar = accessible(f.Bar);
    QCOMPARE(bar->role(), QAccessible::ProgressBar);
    QAccessibleValueInterface* value = bar->valueInterface();
    QVERIFY(value);
    f.Spend(1, 3);
    QCOMPARE(value->currentValue().toInt(), 25);
    const QString below = bar->text(QAccessible::Description);
    QVERIFY(!below.contains(QStringLiteral("has reached")));
    f.Spend(4, 0);
    QCOMPARE(value->currentValue().toInt(), 62);
    QVERIFY2(bar->text(QAccessible::Description).contains(QStringLiteral("has reached the chosen limit")),
             qPrintable(bar->text(QAccessible::Description)));
    f.Spend(0, 10);
    QCOMPARE(bar->text(QAccessible::Description), below);
}

// The button draws a focus frame whenever it has the focus: after the window is activated and after a click, not
// only after Tab.
void tst_Accessibility::focusFrameShows()
{
    TMainWindowFixture f(true);
    QVERIFY(f.Exposed);
    QApplication::setActiveWindow(f.Form.get());
    QTRY_COMPARE(QApplication::focusWidget(), f.Button);
    const QImage focused = f.Button->grab().toImage();
    f.Button->clearFocus();
    const QImage unfocused = f.Button->grab().toImage();
    QVERIFY2(focused != unfocused, "no focus frame");
    f.Button->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(f.Button, Qt::LeftButton);
    QCOMPARE(f.Button->grab().toImage(), focused);
}

void tst_Accessibility::contrastRatio_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    // Known values of the guidelines' formula.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("same colour") << QColor(0x35, 0x35, 0x35) << QColor(0x35, 0x35, 0x35) << 1.0;
    QTest::newRow("blue on white") << QColor(0, 0, 255) << QColor(Qt::white) << 8.59;
    QTest::newRow("red on white") << QColor(255, 0, 0) << QColor(Qt::white) << 4.00;
    QTest::newRow("#777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
}

void tst_Accessibility::contrastRatio()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    QVERIFY2(qAbs(ContrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(ContrastRatio(a, b))));
    QVERIFY(qAbs(ContrastRatio(b, a) - ratio) < 0.01);
}

void tst_Accessibility::readableOnEveryFace_data()
{
    QTest::addColumn<QColor>("face");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<bool>("designColours");
    QTest::newRow("light (the design's)") << QColor(0xef, 0xef, 0xef) << QColor(Qt::black) << true;
    QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black) << true;
    QTest::newRow("dark, as qt6ct's darker") << QColor(0x35, 0x35, 0x35) << QColor(0xf0, 0xf0, 0xf0) << false;
    QTest::newRow("high-contrast black") << QColor(Qt::black) << QColor(Qt::white) << false;
    QTest::newRow("dark blue") << QColor(0x10, 0x10, 0x60) << QColor(0xe0, 0xe0, 0xe0) << false;
}

// Read from the rendered pixels: on a light face the three values and the links carry exactly the design's colours;
// on a dark one every one of them reaches 4.5:1 against the face.
void tst_Accessibility::readableOnEveryFace()
{
    QFETCH(QColor, face);
    QFETCH(QColor, text);
    QFETCH(bool, designColours);
    QApplication::setPalette(paletteWith(face, text));

    TMainWindowFixture f(true);
    QVERIFY(f.Exposed);
    f.Spend(1, 1);
    const struct
    {
        const char* name;
        QColor design;
    } values[] = {{"LabelWastedTime", QColor(0, 0, 255)},
                  {"LabelTotalTime", QColor(255, 0, 0)},
                  {"LabelPercent", QColor(0, 0, 0)}};
    for (const auto& value : values) {
        const QImage image = f.Form->findChild<QLabel*>(QLatin1String(value.name))->grab().toImage();
        if (designColours) {
            QVERIFY2(holdsColour(image, value.design), value.name);
        } else {
            const double contrast = inkContrast(image, face);
            QVERIFY2(contrast >= ReadableContrast, qPrintable(QStringLiteral("%1: %2").arg(value.name).arg(contrast)));
        }
    }

    TAboutBox about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    for (THyperLink* link : about.findChildren<THyperLink*>()) {
        for (bool visited : {false, true}) {
            link->setVisited(visited);
            const QImage image = link->grab().toImage();
            const QColor design = visited ? link->VisitedColor() : link->LinkColor();
            if (designColours) {
                QVERIFY2(holdsColour(image, design), qPrintable(link->objectName()));
            } else {
                const double contrast = inkContrast(image, face);
                QVERIFY2(contrast >= ReadableContrast,
                         qPrintable(
                             QStringLiteral("%1 (visited %2): %3").arg(link->objectName()).arg(visited).arg(contrast)));
            }
        }
    }
}

// A palette changed while the program runs (a dark theme switched on) is followed at once.
void tst_Accessibility::followsPaletteChange()
{
    TMainWindowFixture f(true);
    QVERIFY(f.Exposed);
    auto* wasted = f.Form->findChild<QLabel*>(QStringLiteral("LabelWastedTime"));
    QCOMPARE(wasted->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    const QColor dark(0x35, 0x35, 0x35);
    QApplication::setPalette(paletteWith(dark, QColor(0xf0, 0xf0, 0xf0)));
    QTRY_VERIFY(ContrastRatio(wasted->palette().color(QPalette::WindowText), dark) >= ReadableContrast);
    const QColor shade = wasted->palette().color(QPalette::WindowText).toHsl();
    QCOMPARE(shade.hslHue(), QColor(0, 0, 255).toHsl().hslHue()); // still blue
    QApplication::setPalette(QPalette());
    QTRY_COMPARE(wasted->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
