// SPDX-License-Identifier: Unlicense
// TMainWindowFixture: the main window and its session on a hand-moved clock, with their files in a temporary folder.
#pragma once

#include "app/Main.h"
#include "support/UserFolders.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <vector>

// A main window with its settings and history in a fresh temporary folder (TUserFolders) and its session on a clock
// the test moves by hand; the session's timer is not started, so only Tick() counts.
class TMainWindowFixture
{
public:
    explicit TMainWindowFixture(bool shown = false)
    {
        QApplication::setApplicationName(QStringLiteral("Quobble"));
        Form = NewForm();
        Session = &Form->Session();
        Button = Form->findChild<QPushButton*>(QStringLiteral("ButtonWait"));
        Bar = Form->findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
        if (shown) {
            Form->show();
            Exposed = QTest::qWaitForWindowExposed(Form.get());
        }
    }

    // Another session and window on the same folders and clock, as the next start would make them; the session
    // lives as long as the fixture.
    std::unique_ptr<TFormMain> NewForm()
    {
        // The wall clock gives instants in UTC, as the system's does: the dates must come out local all the same.
        Sessions.push_back(std::make_unique<TWaitingSession>(
            [this] { return Now; }, [this] { return WallStart.addMSecs(Now - StartNow).toUTC(); }));
        return std::make_unique<TFormMain>(*Sessions.back());
    }

    void Tick(qint64 seconds = 1)
    {
        Now += seconds * 1000;
        Session->Tick();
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
    std::vector<std::unique_ptr<TWaitingSession>> Sessions; // outlive the windows that show them
    std::unique_ptr<TFormMain> Form;
    TWaitingSession* Session = nullptr; // the session Form shows
    QPushButton* Button = nullptr;
    QProgressBar* Bar = nullptr;
    bool Exposed = false;
};
