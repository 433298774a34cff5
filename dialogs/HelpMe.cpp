#include "dialogs/HelpMe.h"

#include "dialogs/DialogDesign.h"
#include "platform/BuildInfo.h"
#include "ui_HelpMe.h"

TFormHelpMe::TFormHelpMe(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFormHelpMe>())
{
    PrepareDialogDesign();
    ui->setupUi(this);
    ApplyDialogDesign(*this, QSize(258, 249));
    move(367, 208);

    // The other labels keep their designed boxes.
    FitLabelToText(*ui->Label1);

    ui->HyperLink1->setCaption(ContactAddress() + QStringLiteral("?subject=About Quobble"));
    ui->HyperLink1->Loaded();

    connect(ui->ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
}

TFormHelpMe::~TFormHelpMe() = default;
