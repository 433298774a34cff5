// SPDX-License-Identifier: Unlicense
// TMainWindowFixture: the main window on a hand-moved clock, with its files in a temporary folder.
#pragma once

#include "app/Main.h"
#include "support/UserFolders.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

// A main window with its settings and history in a fresh temporary folder (TUserFolders) and on a clock the test
// moves by hand; the real timer is stopped so only Tick() counts.
class TMainWindowFixture
{
public:
    explicit TMainWindowFixture(bool shown = false)
    {
        QApplication::setApplicationName(QStringLiteral("Quobble"));
        Form = NewForm();
        Button = Form->findChild<QPushButton*>(QStringLiteral("ButtonWait"));
        Bar = Form->findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
        if (shown) {
            Form->show();
            Exposed = QTest::qWaitForWindowExposed(Form.get());
        }
    }

    // Another window on the same settings folder and clock, as the next start would make it.
    std::unique_ptr<TFormMain> NewForm()
    {
        auto form = std::make_unique<TFormMain>(
            nullptr, [this] { return Now; }, [this] { return WallStart.addMSecs(Now - StartNow); });
        form->findChild<QTimer*>(QStringLiteral("Timer"))->stop();
        return form;
    }

    void Tick(qint64 seconds = 1)
    {
        Now += seconds * 1000;
        Form->TimerTimer();
    }

    QString Text(const char* name) const { return Form->findChild<QLabel*>(QLatin1String(name))->text(); }
    QAction* Action(const char* name) const { return Form->findChild<QAction*>(QLatin1String(name)); }
    QString IniPath() const { return Folders.IniPath(); }
    QString HistoryPath() const { return Folders.HistoryPath(); }

    void Press(Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton which = Qt::LeftButton)
    {
        QTest::mousePress(Button, which, modifiers, Button->rect().center());
    }
    void Release(Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton which = Qt::LeftButton)
    {
        QTest::mouseRelease(Button, which, modifiers, Button->rect().center());
    }

    // Waits `wasted` seconds with the button held, then `idle` seconds without.
    void Spend(int wasted, int idle)
    {
        Press();
        for (int i = 0; i < wasted; ++i)
            Tick();
        Release();
        for (int i = 0; i < idle; ++i)
            Tick();
    }

    TUserFolders Folders;
    static constexpr qint64 StartNow = 1'000'000;
    qint64 Now = StartNow;
    // The wall clock runs with the hand-moved one from here.
    QDateTime WallStart = QDateTime(QDate(2026, 12, 16), QTime(10, 0));
    std::unique_ptr<TFormMain> Form;
    QPushButton* Button = nullptr;
    QProgressBar* Bar = nullptr;
    bool Exposed = false;
};
