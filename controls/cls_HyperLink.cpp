// SPDX-License-Identifier: Unlicense
// THyperLink: construction, properties, the shared prefixes, activation and its events, the menu and the clipboard,
// the hand cursor.
#include "controls/cls_HyperLink.h"

#include "platform/ShellOpen.h"

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QClipboard>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <optional>

namespace {

// The result an activation reports when the desktop was not asked: just inside the shell's success range.
constexpr int NotAskedResult = 33;
constexpr int ShellSuccessAbove = 32;

std::array<QString, 8> startPrefixes()
{
    return {QStringLiteral("mailto:"), QStringLiteral("file://"),    QStringLiteral("gopher://"),
            QStringLiteral("http://"), QStringLiteral("news:"),      QStringLiteral("wais:"),
            QStringLiteral("telnet:"), QString(21, QLatin1Char(' '))};
}

void showMessage(QWidget* owner, const QString& text)
{
    QMessageBox message(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, owner);
    message.exec();
}

std::optional<QCursor> handCursor;

void releaseHandCursor()
{
    handCursor.reset();
}

} // namespace

std::array<QString, 8> LinkPrefixes = startPrefixes();

void ResetLinkPrefixes()
{
    LinkPrefixes = startPrefixes();
}

namespace {
// The editable XBM files are C source. Compiled in, the cursor is built without an image reader, which would load
// every image-format plugin (and the libraries behind them) before finding the one that knows XBM.
#include "HANDPOINT.xbm"
#include "HANDPOINT_mask.xbm"
} // namespace

const QCursor& HandPointCursor()
{
    if (!handCursor) {
        // XBM keeps the leftmost pixel in the lowest bit. Bitmap bits are black, mask bits opaque; the hot spot is
        // the tip of the index finger.
        const QSize size(HANDPOINT_width, HANDPOINT_height);
        const QBitmap bitmap = QBitmap::fromData(size, HANDPOINT_bits, QImage::Format_MonoLSB);
        const QBitmap mask = QBitmap::fromData(size, HANDPOINT_mask_bits, QImage::Format_MonoLSB);
        handCursor.emplace(bitmap, mask, HANDPOINT_x_hot, HANDPOINT_y_hot);
        // Pixmaps must go while the application object still exists.
        qAddPostRoutine(releaseHandCursor);
    }
    return *handCursor;
}

THyperLink::THyperLink(QWidget* parent) : QWidget(parent)
{
    setGeometry(20, 20, 100, 13);
    // Transparent: the parent paints beneath the link.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    LinkPrefixes[ltCustom].clear();
    FLinkMenu = new QMenu(this);
    FLinkMenu->setObjectName(QStringLiteral("LinkMenu"));
    setCursor(HandPointCursor());
}

THyperLink::~THyperLink() = default;

void THyperLink::Loaded()
{
    FLoading = false;

    // The form asks for the shortcut "Strg+C", a name the shortcut-text parser does not know, so the item has none.
    auto* item = new QAction(QStringLiteral("Copy Url to clipboard"), this);
    item->setObjectName(QStringLiteral("CopyUrl"));
    connect(item, &QAction::triggered, this, &THyperLink::CopyUrlClick);
    FLinkMenu->addAction(item);

    FMouseDownHandled = true;
    // The right press is handled here; the parent must not open a context menu of its own on top.
    setContextMenuPolicy(Qt::PreventContextMenu);

    if (FLoadedHint.isEmpty())
        FLoadedHint = toolTip();

    updateLayout();
    update();
}

void THyperLink::setAlias(const QString& value)
{
    change(FAlias, value);
}

void THyperLink::setAutoSize(bool value)
{
    change(FAutoSize, value);
}

void THyperLink::setLinkType(TLinkType value)
{
    if (value == FLinkType)
        return;
    FLinkType = value;
    FVisited = false;
    invalidate();
}

void THyperLink::setTransparent(bool value)
{
    if (value == FTransparent)
        return;
    FTransparent = value;
    // An opaque link paints every pixel itself, so Qt need not draw the parent beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent, !value);
    invalidate();
}

void THyperLink::setLinkColor(const QColor& value)
{
    change(FLinkColor, value);
}

void THyperLink::setVisitedColor(const QColor& value)
{
    change(FVisitedColor, value);
}

void THyperLink::setVisited(bool value)
{
    change(FVisited, value);
}

QString THyperLink::CustomPrefix() const
{
    return LinkPrefixes[ltCustom];
}

void THyperLink::setCustomPrefix(const QString& value)
{
    // Compared with the stored, already cut text: setting the same long text again stores it again.
    QString& slot = LinkPrefixes[ltCustom];
    if (value == slot)
        return;
    slot = value.left(MaxCustomPrefixLength);
    // Other ltCustom links pick the new prefix up when they next paint.
    if (FLinkType == ltCustom)
        invalidate();
}

void THyperLink::setCaption(const QString& value)
{
    FCaption = value;
    FVisited = false;
    invalidate();
}

void THyperLink::setAlign(TAlign value)
{
    change(FAlign, value);
}

QColor THyperLink::Color() const
{
    return palette().color(QPalette::Window);
}

void THyperLink::setColor(const QColor& value)
{
    if (value == Color())
        return;
    QPalette colors = palette();
    colors.setColor(QPalette::Window, value);
    setPalette(colors);
    invalidate();
}

QString THyperLink::Address() const
{
    return LinkPrefixes[FLinkType] + FCaption;
}

void THyperLink::Click()
{
    bool ExecuteIt = true;
    int result = NotAskedResult;
    if (FLoading)
        return;

    // A handler may close the form that owns this link.
    const QPointer<THyperLink> alive(this);
    if (const TBeforeExecuteEvent handler = FOnBeforeExecuted) {
        handler(this, ExecuteIt);
        if (!alive)
            return;
    }
    if (!ExecuteIt)
        return;
    if (const TExecuteEvent handler = FOnExecute) {
        handler(this, ExecuteIt);
        if (!alive)
            return;
    }
    if (!ExecuteIt) {
        executed(result);
        return;
    }
    // The desktop may take a moment to answer; the window goes on meanwhile, and a link gone by then hears nothing.
    ShellOpen(Address(), this, [this](int reslt) { executed(reslt); });
}

void THyperLink::executed(int result)
{
    if (result > ShellSuccessAbove) {
        setVisited(true);
        update();
    }
    if (const TAfterExecuteEvent handler = FOnAfterExecuted)
        handler(this, result);
}

void THyperLink::LinkMouseDown(THyperLink* /*Sender*/, TMouseButton Button, TShiftState /*Shift*/, int X, int Y)
{
    if (Button == TMouseButton::mbRight)
        FLinkMenu->popup(mapToGlobal(QPoint(X, Y)));
}

void THyperLink::CopyUrlClick()
{
    const QString address = Address();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(address);
    // Another program may own the clipboard or take it over at once; what reads back is what was written.
    if (clipboard->text() != address)
        showMessage(window(), QStringLiteral("Could not write to clipboard"));
}

bool THyperLink::event(QEvent* event)
{
    switch (event->type()) {
        case QEvent::Polish:
            // A link made in code is never loaded: it is complete once it is about to be shown.
            if (FLoading) {
                FLoading = false;
                updateLayout();
            }
            break;
        case QEvent::ToolTip:
            if (!FShowHint)
                return true;
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void THyperLink::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        updateLayout();
    QWidget::changeEvent(event);
}

void THyperLink::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateLayout();
}

void THyperLink::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        FClicked = true;
    mouseDown(*event);
    event->accept();
}

void THyperLink::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double-click is no new click: its release must not activate the link again.
    FClicked = false;
    if (event->button() == Qt::LeftButton && FOnDblClick) {
        const TNotifyEvent handler = FOnDblClick;
        const QPointer<THyperLink> alive(this);
        handler(this);
        if (!alive)
            return;
    }
    mouseDown(*event);
    event->accept();
}

void THyperLink::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !FClicked)
        return;
    FClicked = false;
    if (rect().contains(event->position().toPoint()))
        Click();
}

void THyperLink::mouseDown(const QMouseEvent& event)
{
    const std::optional<TMouseButton> button = MouseButtonOf(event.button());
    if (!button || !FMouseDownHandled)
        return;
    const QPoint at = event.position().toPoint();
    LinkMouseDown(this, *button, ShiftStateOf(event), at.x(), at.y());
}

void THyperLink::invalidate()
{
    if (FLoading)
        return;
    updateLayout();
    update();
}
