// SPDX-License-Identifier: Unlicense
// TLinkFixture: one link on a plain form for the link control's tests, and helpers that read what it drew.
#pragma once

#include "controls/cls_HyperLink.h"
#include "support/UrlCatcher.h"

#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <functional>
#include <memory>

// What the link tests share: a white form to put one link on, the desktop stood in for by a TUrlCatcher, crisp
// pixels to read colours from, and the shared prefix table put back after each test.
class TLinkFixture
{
public:
    TLinkFixture() { ResetLinkPrefixes(); }
    ~TLinkFixture()
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        Form.reset();
        ResetLinkPrefixes();
    }

    // A shown form holding one link that setup() has given its properties; loaded as a form would unless told not.
    THyperLink* Make(const std::function<void(THyperLink*)>& setup, bool load = true)
    {
        Form = std::make_unique<QWidget>();
        Form->resize(400, 120);
        Form->setFont(TestFont());
        QPalette colors = Form->palette();
        colors.setColor(QPalette::Window, FormColor);
        Form->setPalette(colors);
        Form->setAutoFillBackground(true);

        auto* link = new THyperLink(Form.get());
        link->setObjectName(QStringLiteral("Link"));
        if (setup)
            setup(link);
        if (load)
            link->Loaded();
        Form->show();
        if (!QTest::qWaitForWindowExposed(Form.get()))
            return nullptr;
        return link;
    }

    static QFont TestFont()
    {
        // Crisp pixels, so colours can be compared exactly.
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(13);
        font.setStyleStrategy(QFont::NoAntialias);
        return font;
    }

    static QFontMetrics LinkMetrics()
    {
        QFont underlined = TestFont();
        underlined.setUnderline(true);
        return QFontMetrics(underlined);
    }

    static inline const QColor FormColor {255, 255, 255};
    static inline const QColor Blue {0, 0, 255};

    TUrlCatcher Catcher;
    std::unique_ptr<QWidget> Form;
};

// Reading what a link drew.

inline QImage grabImage(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Columns of one row that carry the given colour.
inline QList<int> columnsOf(const QImage& image, int row, const QColor& color)
{
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, row) == color)
            columns.append(x);
    return columns;
}

// Consecutive columns as [first, past the last) pairs.
inline QList<QPair<int, int>> runsOf(const QList<int>& columns)
{
    QList<QPair<int, int>> runs;
    for (int x : columns) {
        if (!runs.isEmpty() && runs.last().second == x)
            runs.last().second = x + 1;
        else
            runs.append({x, x + 1});
    }
    return runs;
}

// The row with the most pixels of the colour: the underline.
inline int underlineRow(const QImage& image, const QColor& color)
{
    int best = -1;
    qsizetype most = 0;
    for (int y = 0; y < image.height(); ++y) {
        const qsizetype count = columnsOf(image, y, color).size();
        if (count > most) {
            most = count;
            best = y;
        }
    }
    return best;
}
