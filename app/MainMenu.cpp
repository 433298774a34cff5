// SPDX-License-Identifier: Unlicense
// TFormMain: the context menu and the window's commands (limit, hint, About, Help, History, Exit), the double-click
// and the help request, and the menu from the keyboard.
#include "app/ErrorDisplay.h"
#include "app/Main.h"
#include "dialogs/About.h"
#include "dialogs/HistoryDialog.h"
#include "ui_Main.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

namespace {

// The limit a Limit item stands for, as its form gives it.
int limitOf(const QAction* item)
{
    return item->property("limit").toInt();
}

} // namespace

void TFormMain::checkMenuItems()
{
    // The session keeps its limit to the menu's steps, so one item is always checked.
    for (QAction* item : ui->LimitGroup->actions()) {
        if (limitOf(item) == FSession.Limit())
            FLimitItem = item;
    }
    FLimitItem->setChecked(true);
    ui->ShowHint1->setChecked(FHintSetting);
    ui->Waiting1->setChecked(FSession.SwitchedOn());
}

void TFormMain::PercentageClick(QAction* sender)
{
    FLimitItem->setChecked(false);
    FLimitItem = sender;
    FLimitItem->setChecked(true);
    FSession.SetLimit(limitOf(sender));
}

void TFormMain::ShowHint1Click()
{
    // The item toggles its own check mark when chosen; the setting follows it.
    FHintSetting = ui->ShowHint1->isChecked();
    setButtonShowHint(FHintSetting);
}

void TFormMain::FormDblClick()
{
    Guarded([this] {
        auto box = std::make_unique<TAboutBox>(this);
        box->exec();
    });
}

bool TFormMain::FormHelp(quint16 /*command*/, qintptr /*data*/, bool& /*callHelp*/)
{
    FormDblClick();
    return true;
}

void TFormMain::Help1Click()
{
    if (FHelpDialog)
        FHelpDialog->exec();
}

void TFormMain::History1Click()
{
    if (!FHistoryDialog) {
        FHistoryDialog = std::make_unique<THistoryDialog>(this);
        THistoryStore& history = FSession.History();
        FHistoryDialog->SetSource([&history] { return history.Csv(); }, QFileInfo(history.FileName()).path());
        FHistoryDialog->SetCausesSource([&history] { return history.Causes(); },
                                        [&history](const QDate& date) { return history.DayCauses(date); },
                                        [&history] { return history.CausesCsv(); });
    }
    // What other running copies saved since is shown too.
    FSession.History().Reread();
    FHistoryShown = {};
    refreshHistoryDialog();
    FHistoryDialog->show();
    FHistoryDialog->raise();
    FHistoryDialog->activateWindow();
}

void TFormMain::refreshHistoryDialog()
{
    THistoryStore& history = FSession.History();
    const QDate today = history.Today();
    const qint32 limit = FSession.Limit();
    // Days() reads the file first where it is to be read again, which changes the generation.
    if (FHistoryShown.Generation == 0 || FHistoryShown.Generation != history.Generation()
        || FHistoryShown.Today != today || FHistoryShown.Limit != limit) {
        FHistoryDialog->SetDays(history.Days(), limit, today);
        FHistoryDialog->SetUnread(history.UnreadLines(), history.ReadFailure());
        FHistoryShown = {history.Generation(), today, limit};
        return;
    }
    // Between reads of the file only this run's unsaved days change, today's as a rule: a second costs the same
    // whatever the size of the record.
    for (const QDate& date : history.UnsavedDates())
        FHistoryDialog->SetDay(date, history.Day(date));
}

void TFormMain::Exit1Click()
{
    FEnding = true;
    close();
    FEnding = false;
}

void TFormMain::contextMenuEvent(QContextMenuEvent* event)
{
    // Here the menu request comes with the right press; it opens on the release instead, so the press and release
    // reach the button first, as they do where menus open on release.
    if (event->reason() == QContextMenuEvent::Mouse && QGuiApplication::mouseButtons().testFlag(Qt::RightButton)) {
        FMenuOnRelease = true;
    } else if (event->reason() == QContextMenuEvent::Keyboard) {
        // From the keyboard the pointer may be anywhere: the menu opens over the button, which has the focus.
        popupMenuOverButton();
    } else {
        ui->PopupMenu1->popup(event->globalPos());
    }
    event->accept();
}

void TFormMain::popupMenuOverButton()
{
    ui->PopupMenu1->popup(ui->ButtonWait->mapToGlobal(ui->ButtonWait->rect().center()));
}

void TFormMain::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && FMenuOnRelease) {
        FMenuOnRelease = false;
        ui->PopupMenu1->popup(event->globalPosition().toPoint());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TFormMain::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only the window's own surface opens the About box; labels and the bar pass their clicks up to here too.
    if (event->button() == Qt::LeftButton && childAt(event->position().toPoint()) == nullptr) {
        FormDblClick();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1
        && qobject_cast<QMenu*>(watched) != nullptr) {
        // Close the menu first; the About box then runs from the event loop, not inside the menu's key handling.
        // From the Limit submenu too: every open menu level goes.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QTimer::singleShot(0, this, [this] {
            bool callHelp = false;
            FormHelp(0, 0, callHelp);
        });
        return true;
    }
    if (watched == ui->ButtonWait && event->type() == QEvent::FocusIn) {
        // The button is the one thing the keyboard works on: its focus frame shows whenever it has the focus, not
        // only after Tab was pressed (Qt drops the frame when the window is activated or clicked), so a keyboard
        // user sees where Space goes.
        setAttribute(Qt::WA_KeyboardFocusChange, true);
        ui->ButtonWait->update();
    }
    if (watched == ui->ButtonWait && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Where the platform turns the Menu key into a menu request of its own, the menu is already open here.
        const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
        if ((menuKey || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier))
            && !ui->PopupMenu1->isVisible()) {
            popupMenuOverButton();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QMenu* TFormMain::Menu() const
{
    return ui->PopupMenu1;
}

void TFormMain::InsertMenuItem(QAction* item, const QStringList& afterNames)
{
    item->setParent(ui->PopupMenu1);
    const QList<QAction*> items = ui->PopupMenu1->actions();
    for (const QString& name : afterNames) {
        const qsizetype at = items.indexOf(findChild<QAction*>(name));
        if (at >= 0) {
            ui->PopupMenu1->insertAction(items.value(at + 1), item);
            return;
        }
    }
    ui->PopupMenu1->addAction(item);
}
