// SPDX-License-Identifier: Unlicense
// TFormHelpMe, the help dialog.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TFormHelpMe;
}

// Explains the three ways of pressing the button. One instance lives for the whole run and is shown as often as
// asked; it builds its widgets when it is first shown and keeps them, so a link opened once stays visited.
class TFormHelpMe : public QDialog
{
    Q_OBJECT

public:
    explicit TFormHelpMe(QWidget* parent = nullptr);
    ~TFormHelpMe() override;

    void setVisible(bool visible) override;

private:
    void createWidgets();

    std::unique_ptr<Ui::TFormHelpMe> ui;
};
