// SPDX-License-Identifier: Unlicense
// The information dialogs' shared looks: fonts, a fixed size, centring and labels that size themselves; the links'
// failures reported.
#include "dialogs/DialogDesign.h"

#include "controls/cls_HyperLink.h"
#include "platform/Fonts.h"
#include "platform/ShellOpen.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

void PrepareDialogDesign()
{
    InstallFontSubstitutes();
}

void ApplyDialogDesign(QDialog& dialog, const QSize& clientSize)
{
    dialog.setFont(DesignFont(QStringLiteral("MS Sans Serif"), 11));
    dialog.setFixedSize(clientSize);
    dialog.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint);
}

void CentreOnScreen(QDialog& dialog)
{
    const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    dialog.move(available.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
}

void FitLabelToText(QLabel& label)
{
    constexpr int FaceSlack = 8;
    // Rounded advances can fall a pixel short of what the text layout needs.
    const int oneLine = label.fontMetrics().horizontalAdvance(label.text()) + 2 * label.margin() + 2;
    if (!label.wordWrap()) {
        label.resize(std::max(label.width(), oneLine), label.height());
    } else if (oneLine <= label.width() + FaceSlack) {
        label.resize(std::max(label.width(), oneLine), label.height());
    } else {
        label.resize(label.width(), std::max(label.height(), label.heightForWidth(label.width())));
    }
}

void ReportLinkFailures(THyperLink& link, QDialog& dialog)
{
    link.SetOnAfterExecuted([&dialog](THyperLink* sender, int result) {
        if (result <= 32)
            QMessageBox::warning(&dialog, QApplication::applicationName(), ShellOpenFailure(sender->Address(), result));
    });
}
