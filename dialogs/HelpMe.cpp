// SPDX-License-Identifier: Unlicense
// TFormHelpMe: only its frame at construction, its widgets built on the first showing and kept.
#include "dialogs/HelpMe.h"

#include "controls/FormDesign.h"
#include "core/BuildInfo.h"
#include "dialogs/DialogDesign.h"
#include "ui_HelpMe.h"

TFormHelpMe::TFormHelpMe(QWidget* parent) : QDialog(parent)
{
    // Only the frame here: most runs never ask for help, and the labels, the link and its hand cursor would cost
    // every start a few milliseconds and over half a megabyte.
    setObjectName(QStringLiteral("FormHelpMe"));
    PrepareDialogDesign();
    ApplyDialogDesign(*this, QSize(258, 249));
    move(367, 208);
}

TFormHelpMe::~TFormHelpMe() = default;

void TFormHelpMe::setVisible(bool visible)
{
    // Every way of showing a dialog (exec, open, show) comes through here.
    if (visible && !ui)
        createWidgets();
    // The designed place would cover the main window where the screen puts it there; then the dialog goes beside it.
    if (visible && parentWidget() && WouldCover(*this, *parentWidget()))
        PlaceBesideOwner(*this, *parentWidget());
    QDialog::setVisible(visible);
}

void TFormHelpMe::createWidgets()
{
    ui = std::make_unique<Ui::TFormHelpMe>();
    ui->setupUi(this);

    // The other labels keep their designed boxes.
    FitLabelToText(*ui->Label1);

    ui->HyperLink1->setCaption(ContactAddress() + QStringLiteral("?subject=About Quobble"));
    ui->HyperLink1->Loaded();
    ReportLinkFailures(*ui->HyperLink1, *this);

    connect(ui->ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
}
