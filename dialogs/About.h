// SPDX-License-Identifier: Unlicense
// TAboutBox, the About box.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TAboutBox;
}

// Names the program and its version and links to its author and home page; a fresh box for every request.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

private:
    void FormCreate();

    std::unique_ptr<Ui::TAboutBox> ui;
};
