// The main window as a user drives it: ticks, presses with modifiers, clicks, the bar and its colour.
#include "app/Main.h"
#include "platform/ShiftState.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

// A main window on a clock the test moves by hand; the real timer is stopped so only Tick() counts.
class MainFixture
{
public:
    // The clock passed to the form is a lambda over this fixture's `now`, so the fixture must stay
    // at one address for as long as the form lives. The form and its children are looked up by
    // object name, so a rename in the form has to be followed here.
    MainFixture() : form(std::make_unique<TFormMain>(nullptr, [this] { return now; }))
    {
        // Several tests run the event loop while they wait for the window to be exposed. With the
        // real timer left running, the form would get ticks there that the test did not ask for.
        form->findChild<QTimer*>(QStringLiteral("Timer"))->stop();
        button = form->findChild<QPushButton*>(QStringLiteral("ButtonWait"));
        bar = form->findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
    }

    // Plays one timer event that comes `seconds` after the last. A value above 1 is a single late
    // tick, not a series of ticks, which is how the tests imitate a stalled machine.
    void Tick(qint64 seconds = 1)
    {
        // The clock has to move first: the form works out the elapsed time from it when
        // TimerTimer() runs, so the other order would count this step only at the next tick.
        now += seconds * 1000;
        form->TimerTimer();
    }

    // `name` must be the object name of a QLabel inside the form, as the result of the lookup is
    // used directly.
    QString Text(const char* name) const { return form->findChild<QLabel*>(QLatin1String(name))->text(); }

    // Sends the press to the button itself instead of through the window, so it also works in the
    // tests that never show the form. The default arguments give a plain left press.
    void Press(Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton which = Qt::LeftButton)
    {
        QTest::mousePress(button, which, modifiers, button->rect().center());
    }
    void Release(Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton which = Qt::LeftButton)
    {
        QTest::mouseRelease(button, which, modifiers, button->rect().center());
    }

    // Waits `wasted` seconds with the button held, then `idle` seconds without.
    void Spend(int wasted, int idle)
    {
        // Ticks under the held button raise both counts, those after the release raise the total
        // only. Spend(4, 6) therefore leaves 4 wasted seconds out of 10 in total.
        Press();
        for (int i = 0; i < wasted; ++i)
            Tick();
        Release();
        for (int i = 0; i < idle; ++i)
            Tick();
    }

    // Milliseconds. It is declared before `form` because members are initialised in declaration
    // order: the form's constructor can already call the clock and must find a set value. In
    // destruction the form goes first, so the clock also outlives it.
    qint64 now = 1'000'000;
    // Owns the window; `button` and `bar` are its children and are valid only as long as it is.
    std::unique_ptr<TFormMain> form;
    QPushButton* button = nullptr;
    QProgressBar* bar = nullptr;
};

// Qt Test runs the private slots as tests, with initTestCase() once before the rest, and a slot
// ending in _data supplies the rows for the slot of the same name. The tests that need a window
// build their own, so counts and captions do not carry over from one to the next.
class tst_FormMain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void designBeforeFirstTick();
    void firstTick_data();
    void firstTick();
    void percentage_data();
    void percentage();
    void barColourAtLimit_data();
    void barColourAtLimit();
    void press_data();
    void press();
    void secondPressOfDoubleClick();
    void resetsShowAtNextTick();
    void durationWrapsAfterADay_data();
    void durationWrapsAfterADay();
    void clicksCountInCaption();
    void releaseOutsideCountsNoClick();
    void lateTickLosesNoTime();
    void earlyTickCountsItsSecond();
    void realTimerTicks();
    void closingTheWindowQuits();

private:
    // Lives as long as the test object, so the directory stays there for the windows of the whole
    // run and is removed at the end.
    QTemporaryDir FConfigDir;
};

void tst_FormMain::initTestCase()
{
    // A failure here makes Qt Test skip the remaining tests, so none of them runs with a
    // configuration path that was not created.
    QVERIFY(FConfigDir.isValid());
    // Must happen before the first window is built, so that a configuration path derived from
    // XDG_CONFIG_HOME leads into the temporary directory and not into the user's own settings.
    qputenv("XDG_CONFIG_HOME", FConfigDir.path().toLocal8Bit());
    QApplication::setApplicationName(QStringLiteral("Quobble"));
}

void tst_FormMain::designBeforeFirstTick()
{
    // No Tick() is called in this test, so the texts and the bar checked below are what the form
    // shows before any time has been counted.
    MainFixture f;
    TFormMain& form = *f.form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Quobble"));
    QCOMPARE(f.Text("LabelWastedTime"), QStringLiteral("00h 00m 00s"));
    QCOMPARE(f.Text("LabelTotalTime"), QStringLiteral("00h 00m 00s"));
    QCOMPARE(f.Text("LabelPercent"), QStringLiteral("00%"));
    QCOMPARE(f.Text("Label1"), QStringLiteral("Wasted"));
    QCOMPARE(f.Text("Label2"), QStringLiteral("Total"));
    QCOMPARE(f.Text("Label3"), QStringLiteral("Percentage"));
    QCOMPARE(f.bar->value(), 0);
    QCOMPARE(f.bar->minimum(), 0);
    QCOMPARE(f.bar->maximum(), 100);
    QCOMPARE(f.button->text(), QStringLiteral("Click Me"));
    QCOMPARE(f.button->toolTip(),
             QStringLiteral("Click this button and hold the mouse button when you start wasting your time"));
    QCOMPARE(f.button->geometry(), QRect(4, 48, 157, 45));
    QCOMPARE(f.bar->geometry(), QRect(104, 33, 57, 9));

    QVERIFY(form.windowFlags().testFlag(Qt::Tool));
    QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(form.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    // Qt sets this attribute by itself for ordinary windows but not for Qt::Tool ones, so the form
    // has to ask for it. closingTheWindowQuits() checks the effect.
    QVERIFY(form.testAttribute(Qt::WA_QuitOnClose));
    QCOMPARE(form.size(), QSize(167, 97));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(form.pos(), QPoint(432, 343));

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A widget gets the keyboard focus only in the active window, and showing a tool window need
    // not activate it. The focus may arrive later through the event loop, hence the retrying
    // comparison that follows.
    QApplication::setActiveWindow(&form);
    QTRY_COMPARE(QApplication::focusWidget(), f.button);
    QCOMPARE(f.form->BarColor(), form.palette().color(QPalette::Button));

    // What a screen reader can say about each part that shows a value.
    for (const char* name : {"LabelWastedTime", "LabelTotalTime", "LabelPercent", "ProgressBar"}) {
        // Searching for QWidget instead of the exact class lets one loop cover the labels and the
        // progress bar alike.
        const auto* widget = form.findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(!widget->accessibleName().isEmpty(), name);
        QVERIFY2(!widget->accessibleDescription().isEmpty(), name);
    }
    QVERIFY(!f.button->accessibleDescription().isEmpty());

    const QFont valueFont = form.findChild<QLabel*>(QStringLiteral("LabelWastedTime"))->font();
    QCOMPARE(valueFont.pixelSize(), 13);
    QVERIFY(valueFont.bold());
    QCOMPARE(form.font().pixelSize(), 11);
}

// The first second belongs wholly to one side: without the button it is 0 of 1, so 00%, and with
// the button held it is 1 of 1, so 100% and already past the colour limit.
void tst_FormMain::firstTick_data()
{
    QTest::addColumn<bool>("holding");
    QTest::addColumn<QString>("wasted");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<int>("bar");
    QTest::addColumn<bool>("yellow");
    QTest::newRow("not pressed") << false << "00h 00m 00s"
                                 << "00%" << 0 << false;
    QTest::newRow("held through the tick") << true << "00h 00m 01s"
                                           << "100%" << 100 << true;
}

void tst_FormMain::firstTick()
{
    QFETCH(bool, holding);
    QFETCH(QString, wasted);
    QFETCH(QString, percent);
    QFETCH(int, bar);
    QFETCH(bool, yellow);

    MainFixture f;
    // The press comes before the first tick, so the second that this tick closes counts as wasted.
    if (holding)
        f.Press();
    f.Tick();
    QCOMPARE(f.Text("LabelWastedTime"), wasted);
    QCOMPARE(f.Text("LabelTotalTime"), QStringLiteral("00h 00m 01s"));
    QCOMPARE(f.Text("LabelPercent"), percent);
    QCOMPARE(f.bar->value(), bar);
    QCOMPARE(f.form->BarColor(), yellow ? TFormMain::LightYellow() : f.form->palette().color(QPalette::Button));
    // A label that sizes itself to its text shows all of "100%".
    auto* label = f.form->findChild<QLabel*>(QStringLiteral("LabelPercent"));
    // The designed text is the shorter "00%", so a label that kept its designed width could cut
    // the last character of "100%".
    QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(percent));
}

// The shown figure can be one below the exact quotient: 53 of 100 reads 52% and 59 of 100 reads
// 58%, while 50 of 100 reads 50%. An integer division of wasted * 100 by the total would give 53
// and break the first row. Single digits are padded, as in "07%".
void tst_FormMain::percentage_data()
{
    QTest::addColumn<int>("wasted");
    QTest::addColumn<int>("idle");
    QTest::addColumn<QString>("percent");
    QTest::newRow("53 of 100") << 53 << 47 << "52%";
    QTest::newRow("59 of 100") << 59 << 41 << "58%";
    QTest::newRow("50 of 100") << 50 << 50 << "50%";
    QTest::newRow("7 of 100") << 7 << 93 << "07%";
    QTest::newRow("1 of 3") << 1 << 2 << "33%";
}

void tst_FormMain::percentage()
{
    QFETCH(int, wasted);
    QFETCH(int, idle);
    QFETCH(QString, percent);
    MainFixture f;
    f.Spend(wasted, idle);
    QCOMPARE(f.Text("LabelPercent"), percent);
    // Dropping the last character removes the percent sign, so "07%" becomes "07" and then 7. The
    // bar must agree with the label, including where the label is one lower.
    QCOMPARE(f.bar->value(), percent.chopped(1).toInt());
    QCOMPARE(f.form->WastedSeconds(), wasted);
    QCOMPARE(f.form->TotalSeconds(), wasted + idle);
}

// The limit itself is yellow: 49 of 100 keeps the button colour, 50 of 100 changes it.
void tst_FormMain::barColourAtLimit_data()
{
    QTest::addColumn<int>("wasted");
    QTest::addColumn<bool>("yellow");
    QTest::newRow("limit - 1") << 49 << false;
    QTest::newRow("at the limit") << 50 << true;
    QTest::newRow("above") << 80 << true;
}

// The colour must show in the style really used, so this reads pixels of the empty part of the bar.
void tst_FormMain::barColourAtLimit()
{
    QFETCH(int, wasted);
    QFETCH(bool, yellow);
    MainFixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    // The two parts add up to 100 seconds, so `wasted` can be read directly as a share in percent.
    f.Spend(wasted, 100 - wasted);

    const QColor expected = yellow ? TFormMain::LightYellow() : f.form->palette().color(QPalette::Button);
    QCOMPARE(f.form->BarColor(), expected);
    const QImage image = f.bar->grab().toImage();
    // Well inside the part the chunk has not reached, away from the frame.
    const QPoint inside(image.width() * 9 / 10, image.height() / 2);
    // The designed bar is 57 pixels wide, so at a scale of 1 this reads column 57 * 9 / 10 = 51.
    // The largest row, 80 %, fills only to about column 45, which leaves the sample on the
    // background in each row.
    const QColor seen = image.pixelColor(inside);
    // A style may shade the background slightly, so each colour channel may differ by up to 8.
    QVERIFY2(qAbs(seen.red() - expected.red()) <= 8 && qAbs(seen.green() - expected.green()) <= 8
                 && qAbs(seen.blue() - expected.blue()) <= 8,
             qPrintable(QStringLiteral("bar shows %1, expected %2").arg(seen.name(), expected.name())));
    // In a theme whose button colour lies within 8 of light yellow, the tolerance alone would
    // accept a bar that never changed.
    if (yellow)
        QVERIFY(seen != f.form->palette().color(QPalette::Button));
}

// Ctrl clears the wasted seconds only, shift clears both counts, and both keys together clear
// nothing. Any other combination tried here, and the other mouse buttons, leave the caption and
// the counts as they were. Only the plain left press starts waiting.
void tst_FormMain::press_data()
{
    QTest::addColumn<Qt::MouseButton>("which");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<int>("wastedAfter");
    QTest::addColumn<int>("totalAfter");

    // Before each press: 10 s total, 4 s of them wasted.
    const auto none = Qt::KeyboardModifiers();
    QTest::newRow("plain left") << Qt::LeftButton << none << "I am wasting my time" << true << 4 << 10;
    // The column holds the flags type. A single modifier is an enum value of another type, so it
    // is wrapped to match; two modifiers joined with | already give the flags type.
    QTest::newRow("ctrl") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier) << "Resetting wasted time"
                          << false << 0 << 10;
    QTest::newRow("shift") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << "Resetting total time"
                           << false << 0 << 0;
    QTest::newRow("shift+ctrl") << Qt::LeftButton << (Qt::ShiftModifier | Qt::ControlModifier)
                                << QStringLiteral("I hate Windows\u00AE") << false << 4 << 10;
    QTest::newRow("alt") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::AltModifier) << "Click Me" << false << 4 << 10;
    QTest::newRow("ctrl+alt") << Qt::LeftButton << (Qt::ControlModifier | Qt::AltModifier) << "Click Me" << false << 4
                              << 10;
    QTest::newRow("right") << Qt::RightButton << none << "Click Me" << false << 4 << 10;
    QTest::newRow("middle") << Qt::MiddleButton << none << "Click Me" << false << 4 << 10;
}

void tst_FormMain::press()
{
    QFETCH(Qt::MouseButton, which);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, caption);
    QFETCH(bool, waiting);
    QFETCH(int, wastedAfter);
    QFETCH(int, totalAfter);

    MainFixture f;
    f.Spend(4, 6);
    QVERIFY(!f.button->toolTip().isEmpty());

    f.Press(modifiers, which);
    QCOMPARE(f.button->text(), caption);
    QCOMPARE(f.form->Waiting(), waiting);
    // The counts are read while the button is still down, so a reset has to take effect on the
    // press and not wait for the release.
    QCOMPARE(f.form->WastedSeconds(), wastedAfter);
    QCOMPARE(f.form->TotalSeconds(), totalAfter);
    QVERIFY2(f.button->toolTip().isEmpty(), "every press hides the hint");

    f.Release(modifiers, which);
    QCOMPARE(f.button->text(), QStringLiteral("Click Me"));
    QVERIFY(!f.form->Waiting());
    QVERIFY2(!f.button->toolTip().isEmpty(), "the release brings the hint back");
}

// A press while another button is already down, and the second press of a double-click, carry extra flags in
// the shift state and so start nothing.
void tst_FormMain::secondPressOfDoubleClick()
{
    MainFixture f;
    // The right button goes down first and is still held when the left press follows.
    QTest::mousePress(f.button, Qt::RightButton, {}, f.button->rect().center());
    QTest::mousePress(f.button, Qt::LeftButton, {}, f.button->rect().center());
    QVERIFY(!f.form->Waiting());
    QCOMPARE(f.button->text(), QStringLiteral("Click Me"));
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, f.button->rect().center());
    QTest::mouseRelease(f.button, Qt::RightButton, {}, f.button->rect().center());

    // The second press of a double-click arrives as a double-click event (what X11 delivers).
    QMouseEvent doublePress(QEvent::MouseButtonDblClick, f.button->rect().center(),
                            f.button->mapToGlobal(f.button->rect().center()), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QCOMPARE(ShiftStateOf(doublePress), TShiftState(72));
    // sendEvent() delivers at once and does not take ownership, so an event on the stack is fine
    // and the checks can follow directly.
    QApplication::sendEvent(f.button, &doublePress);
    QVERIFY(!f.form->Waiting());
    QVERIFY(f.button->toolTip().isEmpty());
    f.Tick();
    QCOMPARE(f.form->WastedSeconds(), 0);
}

// A reset changes the counts at once but leaves the labels alone until the next tick. After
// Spend(3, 2), ctrl still shows 3 wasted seconds; the tick then shows 0 wasted and 5 + 1 = 6 in
// total. After shift the total still reads 6, and the next tick shows 1.
void tst_FormMain::resetsShowAtNextTick()
{
    MainFixture f;
    f.Spend(3, 2);
    QCOMPARE(f.Text("LabelWastedTime"), QStringLiteral("00h 00m 03s"));

    f.Press(Qt::ControlModifier);
    f.Release(Qt::ControlModifier);
    QCOMPARE(f.Text("LabelWastedTime"), QStringLiteral("00h 00m 03s"));
    f.Tick();
    QCOMPARE(f.Text("LabelWastedTime"), QStringLiteral("00h 00m 00s"));
    QCOMPARE(f.Text("LabelTotalTime"), QStringLiteral("00h 00m 06s"));

    f.Press(Qt::ShiftModifier);
    f.Release(Qt::ShiftModifier);
    QCOMPARE(f.Text("LabelTotalTime"), QStringLiteral("00h 00m 06s"));
    f.Tick();
    QCOMPARE(f.Text("LabelTotalTime"), QStringLiteral("00h 00m 01s"));
    QCOMPARE(f.Text("LabelPercent"), QStringLiteral("00%"));
}

// The display drops whole days: 90061 is 86400 + 3600 + 60 + 1, which leaves 01h 01m 01s.
void tst_FormMain::durationWrapsAfterADay_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("shown");
    QTest::newRow("one day") << 86400 << "00h 00m 00s";
    QTest::newRow("90061") << 90061 << "01h 01m 01s";
}

void tst_FormMain::durationWrapsAfterADay()
{
    QFETCH(int, seconds);
    QFETCH(QString, shown);
    MainFixture f;
    f.Press();
    for (int i = 0; i < seconds / 2; ++i)
        f.Tick();
    f.Release();
    // The remaining seconds come as one late tick after the release, so they count as idle: for
    // 90061 that is 45030 wasted and 45031 idle. It also saves tens of thousands of calls.
    f.Tick(seconds - seconds / 2);
    QCOMPARE(f.Text("LabelTotalTime"), shown);
    QCOMPARE(f.form->TotalSeconds(), seconds);
    // The percentage keeps using the full counts.
    QCOMPARE(f.Text("LabelPercent"), TwoDigits(WastedPercent(seconds / 2, seconds)) + "%");
}

// Clicks with ctrl or shift count like plain ones, and the shift reset does not clear the click
// count. The caption uses the singular for 1 only.
void tst_FormMain::clicksCountInCaption()
{
    MainFixture f;
    QTest::mouseClick(f.button, Qt::LeftButton);
    QCOMPARE(f.form->windowTitle(), QStringLiteral("Quobble - 1 qob"));
    QTest::mouseClick(f.button, Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(f.form->windowTitle(), QStringLiteral("Quobble - 2 qobs"));
    QTest::mouseClick(f.button, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(f.form->windowTitle(), QStringLiteral("Quobble - 3 qobs"));
    QCOMPARE(f.form->ClickCount(), 3);
    QCOMPARE(f.form->TotalSeconds(), 0);
}

void tst_FormMain::releaseOutsideCountsNoClick()
{
    MainFixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    f.Press();
    QVERIFY(f.form->Waiting());
    f.Tick();
    // The button keeps the mouse while it is held, so the release outside still reaches it.
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, QPoint(-30, -30));
    QVERIFY(!f.form->Waiting());
    QCOMPARE(f.button->text(), QStringLiteral("Click Me"));
    QCOMPARE(f.form->windowTitle(), QStringLiteral("Quobble"));
    f.Tick();
    QCOMPARE(f.form->WastedSeconds(), 1);
}

void tst_FormMain::lateTickLosesNoTime()
{
    MainFixture f;
    f.Press();
    // Both counts take the whole gap, since the button was down throughout it.
    f.Tick(5); // the machine stalled: one tick arrives five seconds after the last
    QCOMPARE(f.form->TotalSeconds(), 5);
    QCOMPARE(f.form->WastedSeconds(), 5);
    QCOMPARE(f.Text("LabelTotalTime"), QStringLiteral("00h 00m 05s"));
    f.Release();

    // Part seconds carry over to the next tick instead of being dropped.
    f.now += 1600;
    f.form->TimerTimer();
    QCOMPARE(f.form->TotalSeconds(), 6);
    f.now += 1400;
    f.form->TimerTimer();
    QCOMPARE(f.form->TotalSeconds(), 8);
    QCOMPARE(f.form->WastedSeconds(), 5);
}

void tst_FormMain::earlyTickCountsItsSecond()
{
    MainFixture f;
    // A timer may fire slightly early. 995 ms already count as one second; otherwise the display
    // would stand still for this tick and jump by two at a later one.
    f.now += 995;
    f.form->TimerTimer();
    QCOMPARE(f.form->TotalSeconds(), 1);
    f.now += 300; // a stray wake-up well inside the next second counts nothing
    f.form->TimerTimer();
    QCOMPARE(f.form->TotalSeconds(), 1);
    // 995 + 300 + 705 is exactly 2000 ms since the start, and two seconds are counted, so the
    // early tick has not added time.
    f.now += 705;
    f.form->TimerTimer();
    QCOMPARE(f.form->TotalSeconds(), 2);
}

void tst_FormMain::realTimerTicks()
{
    // Built without the fixture, so neither the clock nor the timer is replaced and a real second
    // has to pass.
    TFormMain form;
    auto* timer = form.findChild<QTimer*>(QStringLiteral("Timer"));
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000);
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);
    QTRY_COMPARE_WITH_TIMEOUT(form.TotalSeconds(), 1, 2500);
}

// A tool window does not end the application by itself when closed; this one must.
void tst_FormMain::closingTheWindowQuits()
{
    MainFixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    bool timedOut = false;
    // A zero timer fires only once the event loop runs, so the window closes inside exec() and not
    // before it. Closing earlier would leave exec() with no window whose closing could end it.
    QTimer::singleShot(0, f.form.get(), [&] { f.form->close(); });
    // Ends the loop after five seconds if closing the window did not, so a failure is reported
    // instead of hanging the run.
    QTimer::singleShot(5000, qApp, [&] {
        timedOut = true;
        QApplication::quit();
    });
    QApplication::exec();
    QVERIFY2(!timedOut, "the event loop went on after the main window closed");
    QVERIFY(f.form->isHidden());
}

// Creates the QApplication that the widgets need before the test object runs.
QTEST_MAIN(tst_FormMain)
#include "tst_formmain.moc"
