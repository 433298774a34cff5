#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TFormHelpMe;
}

// Explains the three ways of pressing the button; created once, hidden, and shown as often as asked.
class TFormHelpMe : public QDialog
{
    Q_OBJECT

public:
    explicit TFormHelpMe(QWidget* parent = nullptr);
    ~TFormHelpMe() override;

private:
    std::unique_ptr<Ui::TFormHelpMe> ui;
};
