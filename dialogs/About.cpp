// SPDX-License-Identifier: Unlicense
// TAboutBox: its design, the version text and the links, made afresh for every request.
#include "dialogs/About.h"

#include "core/BuildInfo.h"
#include "dialogs/DialogDesign.h"
#include "platform/Icons.h"
#include "ui_About.h"

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TAboutBox>())
{
    PrepareDialogDesign();
    ui->setupUi(this);
    ApplyDialogDesign(*this, QSize(232, 269));

    ui->ProgramIcon->setPixmap(MainIcon().pixmap(32, 32));
    ui->HyperLink1->setCaption(ContactAddress() + QStringLiteral("?subject=About Quobble"));
    ui->HyperLink2->setCaption(WebHost() + QStringLiteral("/downloads/"));
    ui->HyperLink3->setCaption(WebHost());
    for (THyperLink* link : {ui->HyperLink1, ui->HyperLink2, ui->HyperLink3}) {
        link->Loaded();
        ReportLinkFailures(*link, *this);
    }

    connect(ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
    CentreOnScreen(*this);
    FormCreate();
    for (QLabel* label : {ui->ProductName, ui->Version, ui->Copyright, ui->Label1, ui->Label2})
        FitLabelToText(*label);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::FormCreate()
{
    ui->Version->setText(ui->Version->text() + QStringLiteral(" ") + VersionText());
}
